#version 300 es
// One flat colour, no lighting.
//! property _Color color 1 1 1 1
//! queue 2000

layout(location = 0) in vec3 a_position;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixVP;

void main() {
    gl_Position = gw_MatrixVP * (gw_ObjectToWorld * vec4(a_position, 1.0));
}
