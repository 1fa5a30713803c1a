#version 300 es
precision highp float;
// Last post-processing step: adds bloom, grades the colour, darkens the corners.
//! property _MainTex texture black
//! property _BloomTex texture black
//! property _BloomIntensity float 0
//! property _BloomTint color 1 1 1 1
//! property _Exposure float 0
//! property _Contrast float 0
//! property _Saturation float 0
//! property _ColorFilter color 1 1 1 1
//! property _VignetteIntensity float 0
//! property _VignetteSmoothness float 0.2
//! property _VignetteColor color 0 0 0 1

uniform sampler2D _MainTex;
uniform sampler2D _BloomTex;
uniform float _BloomIntensity;
uniform vec4 _BloomTint;
uniform float _Exposure;
uniform float _Contrast;
uniform float _Saturation;
uniform vec4 _ColorFilter;
uniform float _VignetteIntensity;
uniform float _VignetteSmoothness;
uniform vec4 _VignetteColor;
uniform vec4 gw_ScreenParams;

in vec2 v_uv;

out vec4 fragColor;

void main() {
    vec3 c = texture(_MainTex, v_uv).rgb;
    c += texture(_BloomTex, v_uv).rgb * _BloomIntensity * _BloomTint.rgb;

    // Grading: exposure in stops, contrast and saturation from -100 to 100 around neutral 0.
    c *= exp2(_Exposure) * _ColorFilter.rgb;
    c = (c - 0.5) * (1.0 + _Contrast / 100.0) + 0.5;
    float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(grey), c, 1.0 + _Saturation / 100.0);

    vec2 d = (v_uv - 0.5) * vec2(gw_ScreenParams.x * gw_ScreenParams.w, 1.0);
    float falloff = smoothstep(0.8 - _VignetteSmoothness, 0.8 + _VignetteSmoothness, length(d) * 1.414 * (0.5 + _VignetteIntensity));
    c = mix(c, _VignetteColor.rgb, falloff * clamp(_VignetteIntensity, 0.0, 1.0));

    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
