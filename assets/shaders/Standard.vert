#version 300 es
// Lit surface: one directional light, ambient light, shadows from the light's shadow map.
//! property _Color color 1 1 1 1
//! property _MainTex texture white
//! property _Glossiness float 0.2
//! property _EmissionColor color 0 0 0 1
//! queue 2000

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;

uniform mat4 gw_ObjectToWorld;
uniform mat3 gw_NormalMatrix;
uniform mat4 gw_MatrixVP;
uniform vec4 _MainTex_ST;

out vec3 v_worldPosition;
out vec3 v_normal;
out vec2 v_uv;
// The mesh's own shading (models bake their ambient occlusion here); white where a mesh has none.
out vec3 v_tint;

void main() {
    vec4 world = gw_ObjectToWorld * vec4(a_position, 1.0);
    v_worldPosition = world.xyz;
    v_normal = gw_NormalMatrix * a_normal;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_tint = a_color.rgb;
    gl_Position = gw_MatrixVP * world;
}
