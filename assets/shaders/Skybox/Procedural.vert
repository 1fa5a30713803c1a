#version 300 es
// A sky behind everything: a gradient from ground through horizon to sky, and a sun disc opposite the
// light's direction. Drawn as one triangle at the far plane after the opaque geometry, so it shades only
// the pixels nothing covers.
//! property _SkyTint color 0.33 0.52 0.82 1
//! property _HorizonColor color 0.78 0.84 0.9 1
//! property _GroundColor color 0.37 0.35 0.34 1
//! property _SunSize float 0.04
//! property _Exposure float 1
//! queue 1000
//! cull off
//! zwrite off
//! ztest lequal
//! shadows none

out vec2 v_ndc;

void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_ndc = p * 2.0 - 1.0;
    gl_Position = vec4(v_ndc, 1.0, 1.0);
}
