#version 300 es
precision highp float;

uniform sampler2D _MainTex;
uniform int _EnableDistorsionPattern;
uniform sampler2D _DistorsionPattern;
uniform vec4 _DistorsionPatternColor;
uniform int _DistorsionPatternTiling;
uniform float _DistorsionPatternSpeedX;
uniform float _DistorsionPatternSpeedY;
uniform int _Continuation;
uniform vec4 _ContinuationVP0;
uniform vec4 _ContinuationVP1;
uniform vec4 _ContinuationVP2;
uniform vec4 _ContinuationVP3;

uniform vec4 gw_ScreenParams;
uniform float gw_Time;

in vec2 v_uv;
in vec3 v_world;

out vec4 fragColor;

void main() {
    // The view texture holds a whole screen rendered with the main camera's projection, so the pixel
    // under this fragment is at the same place in it.
    vec2 screenUv = gl_FragCoord.xy * gw_ScreenParams.zw;
    if (_Continuation == 2) discard;
    if (_Continuation == 1) {
        vec4 clip = mat4(_ContinuationVP0, _ContinuationVP1, _ContinuationVP2, _ContinuationVP3) * vec4(v_world, 1.0);
        screenUv = clip.w > 1e-5 ? clamp(clip.xy / clip.w * 0.5 + 0.5, 0.0, 1.0) : vec2(0.5);
    }
    vec3 colour = texture(_MainTex, screenUv).rgb;
    if (_EnableDistorsionPattern == 1) {
        vec2 uv = v_uv * float(max(_DistorsionPatternTiling, 1))
                + vec2(_DistorsionPatternSpeedX, _DistorsionPatternSpeedY) * gw_Time;
        vec4 pattern = texture(_DistorsionPattern, uv) * _DistorsionPatternColor;
        colour = mix(colour, pattern.rgb, clamp(pattern.a, 0.0, 1.0) * 0.5);
    }
    fragColor = vec4(colour, 1.0);
}
