#version 300 es
// Depth only, from the light: every shadow-casting renderer draws with this into the shadow map.
//! cull off
//! shadows none

layout(location = 0) in vec3 a_position;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixVP;

void main() {
    gl_Position = gw_MatrixVP * (gw_ObjectToWorld * vec4(a_position, 1.0));
}
