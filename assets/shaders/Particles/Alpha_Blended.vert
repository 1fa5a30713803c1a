#version 300 es
// Particles: camera-facing quads built in world space, a texture times the particle's colour and a tint.
//! property _MainTex texture white
//! property _TintColor color 1 1 1 1
//! queue 3000
//! blend transparent
//! cull off
//! zwrite off
//! shadows none

layout(location = 0) in vec3 a_position; // particle centre
layout(location = 1) in vec3 a_normal;   // corner offset in the view plane: x right, y up (units)
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixV;
uniform mat4 gw_MatrixVP;
uniform vec4 _MainTex_ST;

out vec2 v_uv;
out vec4 v_color;

void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    // The camera's right and up axes in world space are the first two rows of the view matrix.
    vec3 right = vec3(gw_MatrixV[0][0], gw_MatrixV[1][0], gw_MatrixV[2][0]);
    vec3 up = vec3(gw_MatrixV[0][1], gw_MatrixV[1][1], gw_MatrixV[2][1]);
    vec3 world = (gw_ObjectToWorld * vec4(a_position, 1.0)).xyz + right * a_normal.x + up * a_normal.y;
    gl_Position = gw_MatrixVP * vec4(world, 1.0);
}
