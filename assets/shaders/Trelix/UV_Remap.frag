#version 300 es
precision highp float;

uniform sampler2D _MainTex;
uniform int _EnableDistorsionPattern;
uniform sampler2D _DistorsionPattern;
uniform vec4 _DistorsionPatternColor;
uniform int _DistorsionPatternTiling;
uniform float _DistorsionPatternSpeedX;
uniform float _DistorsionPatternSpeedY;

uniform vec4 gw_ScreenParams;
uniform float gw_Time;

in vec2 v_uv;

out vec4 fragColor;

void main() {
    // The view texture holds a whole screen rendered with the main camera's projection, so the pixel
    // under this fragment is at the same place in it.
    vec2 screenUv = gl_FragCoord.xy * gw_ScreenParams.zw;
    vec3 colour = texture(_MainTex, screenUv).rgb;
    if (_EnableDistorsionPattern == 1) {
        vec2 uv = v_uv * float(max(_DistorsionPatternTiling, 1))
                + vec2(_DistorsionPatternSpeedX, _DistorsionPatternSpeedY) * gw_Time;
        vec4 pattern = texture(_DistorsionPattern, uv) * _DistorsionPatternColor;
        colour = mix(colour, pattern.rgb, clamp(pattern.a, 0.0, 1.0) * 0.5);
    }
    fragColor = vec4(colour, 1.0);
}
