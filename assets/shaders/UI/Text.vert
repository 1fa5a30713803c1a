#version 300 es
// Interface text: glyph coverage from the atlas alpha (its colour is ignored) times the vertex colour.
// Positions come in canvas units; gw_MatrixVP maps them to the screen.
//! property _MainTex texture white
//! property _Color color 1 1 1 1
//! queue 3000
//! blend transparent
//! cull off
//! zwrite off
//! ztest always
//! shadows none

layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixVP;

out vec2 v_uv;
out vec4 v_color;

void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = gw_MatrixVP * (gw_ObjectToWorld * vec4(a_position, 1.0));
}
