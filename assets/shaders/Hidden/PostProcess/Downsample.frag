#version 300 es
precision highp float;
// Halves the image with a 4-tap box filter.

uniform sampler2D _MainTex;
uniform vec4 gw_ScreenParams;

in vec2 v_uv;

out vec4 fragColor;

void main() {
    vec2 texel = gw_ScreenParams.zw * 0.25;
    vec3 c = texture(_MainTex, v_uv + vec2(-texel.x, -texel.y)).rgb + texture(_MainTex, v_uv + vec2(texel.x, -texel.y)).rgb
           + texture(_MainTex, v_uv + vec2(-texel.x, texel.y)).rgb + texture(_MainTex, v_uv + vec2(texel.x, texel.y)).rgb;
    fragColor = vec4(c * 0.25, 1.0);
}
