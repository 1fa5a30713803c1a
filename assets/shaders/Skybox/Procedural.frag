#version 300 es
precision highp float;

uniform vec4 _SkyTint;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform float _SunSize;
uniform float _Exposure;

uniform mat4 gw_InverseVP;
uniform vec3 gw_LightDirection;
uniform vec4 gw_LightColor;

in vec2 v_ndc;

out vec4 fragColor;

void main() {
    vec4 nearPoint = gw_InverseVP * vec4(v_ndc, -1.0, 1.0);
    vec4 farPoint = gw_InverseVP * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    float up = dir.y;
    vec3 colour = up >= 0.0 ? mix(_HorizonColor.rgb, _SkyTint.rgb, sqrt(up))
                            : mix(_HorizonColor.rgb, _GroundColor.rgb, sqrt(min(-up * 4.0, 1.0)));
    float sun = dot(dir, -gw_LightDirection);
    float edge = cos(clamp(_SunSize, 0.001, 1.0));
    colour += gw_LightColor.rgb * smoothstep(edge - 0.002, edge, sun);
    fragColor = vec4(colour * _Exposure, 1.0);
}
