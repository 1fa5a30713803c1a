#version 300 es
precision highp float;

uniform vec4 _SkyTint;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform float _SunSize;
uniform float _Exposure;

uniform mat4 gw_MatrixV;
uniform mat4 gw_MatrixP;
uniform vec3 gw_LightDirection;
uniform vec4 gw_LightColor;

in vec2 v_ndc;

out vec4 fragColor;

void main() {
    // The pixel's direction from the projection's x and y rows alone: a camera with an oblique near plane
    // (portal views) has a tilted far plane, so points unprojected at the near and far planes may not lie
    // on the same side of the eye.
    vec3 viewDir = gw_MatrixP[3][3] > 0.5
        ? vec3(0.0, 0.0, 1.0)
        : vec3((v_ndc.x - gw_MatrixP[2][0]) / gw_MatrixP[0][0], (v_ndc.y - gw_MatrixP[2][1]) / gw_MatrixP[1][1], 1.0);
    vec3 dir = normalize(transpose(mat3(gw_MatrixV)) * viewDir);
    float up = dir.y;
    vec3 colour = up >= 0.0 ? mix(_HorizonColor.rgb, _SkyTint.rgb, sqrt(up))
                            : mix(_HorizonColor.rgb, _GroundColor.rgb, sqrt(min(-up * 4.0, 1.0)));
    float sun = dot(dir, -gw_LightDirection);
    float edge = cos(clamp(_SunSize, 0.001, 1.0));
    colour += gw_LightColor.rgb * smoothstep(edge - 0.002, edge, sun);
    fragColor = vec4(colour * _Exposure, 1.0);
}
