#version 300 es
// Level geometry: the texture is laid in world space along the face's main axis, so walls, floors and
// ledges of any size show texels of one size and panels line up across neighbouring pieces.
//! property _Color color 1 1 1 1
//! property _MainTex texture white
//! property _Glossiness float 0.1
//! property _EmissionColor color 0 0 0 1
//! queue 2000

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;

uniform mat4 gw_ObjectToWorld;
uniform mat3 gw_NormalMatrix;
uniform mat4 gw_MatrixVP;

out vec3 v_worldPosition;
out vec3 v_normal;

void main() {
    vec4 world = gw_ObjectToWorld * vec4(a_position, 1.0);
    v_worldPosition = world.xyz;
    v_normal = gw_NormalMatrix * a_normal;
    gl_Position = gw_MatrixVP * world;
}
