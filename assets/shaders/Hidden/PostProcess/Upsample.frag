#version 300 es
precision highp float;
// Doubles the image with a tent filter; drawn with additive blending onto the next larger level.
//! blend additive

uniform sampler2D _MainTex;
uniform vec4 gw_ScreenParams;

in vec2 v_uv;

out vec4 fragColor;

void main() {
    vec2 t = gw_ScreenParams.zw;
    vec3 c = texture(_MainTex, v_uv).rgb * 4.0
           + (texture(_MainTex, v_uv + vec2(-t.x, 0.0)).rgb + texture(_MainTex, v_uv + vec2(t.x, 0.0)).rgb
            + texture(_MainTex, v_uv + vec2(0.0, -t.y)).rgb + texture(_MainTex, v_uv + vec2(0.0, t.y)).rgb) * 2.0
           + texture(_MainTex, v_uv + vec2(-t.x, -t.y)).rgb + texture(_MainTex, v_uv + vec2(t.x, -t.y)).rgb
           + texture(_MainTex, v_uv + vec2(-t.x, t.y)).rgb + texture(_MainTex, v_uv + vec2(t.x, t.y)).rgb;
    fragColor = vec4(c / 16.0, 1.0);
}
