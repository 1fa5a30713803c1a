#version 300 es
// A texture times a colour, blended over what is behind by its alpha.
//! property _MainTex texture white
//! property _Color color 1 1 1 1
//! queue 3000
//! blend transparent
//! zwrite off
//! shadows none

layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixVP;
uniform vec4 _MainTex_ST;

out vec2 v_uv;

void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = gw_MatrixVP * (gw_ObjectToWorld * vec4(a_position, 1.0));
}
