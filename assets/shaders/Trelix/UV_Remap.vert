#version 300 es
// Portal surface: shows _MainTex (the partner's view, rendered full screen) at each fragment's screen
// position, with an optional tiled, scrolling, tinted pattern over it.
//! property _MainTex texture black
//! property _EnableDistorsionPattern int 0
//! property _DistorsionPattern texture white
//! property _DistorsionPatternColor color 1 1 1 1
//! property _DistorsionPatternTiling int 1
//! property _DistorsionPatternSpeedX float 0
//! property _DistorsionPatternSpeedY float 0
//! queue 2000

layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixVP;

out vec2 v_uv;

void main() {
    v_uv = a_uv;
    gl_Position = gw_MatrixVP * (gw_ObjectToWorld * vec4(a_position, 1.0));
}
