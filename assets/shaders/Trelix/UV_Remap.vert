#version 300 es
// Portal surface: shows _MainTex (the partner's view, rendered full screen) at each fragment's screen
// position, with an optional tiled, scrolling, tinted pattern over it. With _Continuation 1 (set by the
// renderer while it draws the deepest level of a view) _MainTex is laid onto the surface instead, through
// the view-projection in _ContinuationVP0..3 (columns): the image as that camera saw the surface. With
// _Continuation 2 the surface is not drawn at all.
//! property _MainTex texture black
//! property _EnableDistorsionPattern int 0
//! property _DistorsionPattern texture white
//! property _DistorsionPatternColor color 1 1 1 1
//! property _DistorsionPatternTiling int 1
//! property _DistorsionPatternSpeedX float 0
//! property _DistorsionPatternSpeedY float 0
//! property _Continuation int 0
//! property _ContinuationVP0 vector 1 0 0 0
//! property _ContinuationVP1 vector 0 1 0 0
//! property _ContinuationVP2 vector 0 0 1 0
//! property _ContinuationVP3 vector 0 0 0 1
//! queue 2000

layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;

uniform mat4 gw_ObjectToWorld;
uniform mat4 gw_MatrixVP;

out vec2 v_uv;
out vec3 v_world;

void main() {
    v_uv = a_uv;
    vec4 world = gw_ObjectToWorld * vec4(a_position, 1.0);
    v_world = world.xyz;
    gl_Position = gw_MatrixVP * world;
}
