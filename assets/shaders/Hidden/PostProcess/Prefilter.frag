#version 300 es
precision highp float;
// Bloom's first step: keeps what is brighter than the threshold, with a soft knee, at half size.
//! property _Threshold float 0.9
//! property _Knee float 0.5

uniform sampler2D _MainTex;
uniform float _Threshold;
uniform float _Knee;
uniform vec4 gw_ScreenParams;

in vec2 v_uv;

out vec4 fragColor;

void main() {
    // gw_ScreenParams is the target; the source has twice its size.
    vec2 texel = gw_ScreenParams.zw * 0.25;
    vec3 c = (texture(_MainTex, v_uv + vec2(-texel.x, -texel.y)).rgb + texture(_MainTex, v_uv + vec2(texel.x, -texel.y)).rgb
            + texture(_MainTex, v_uv + vec2(-texel.x, texel.y)).rgb + texture(_MainTex, v_uv + vec2(texel.x, texel.y)).rgb) * 0.25;
    float brightness = max(c.r, max(c.g, c.b));
    float knee = _Threshold * _Knee + 1e-5;
    float soft = clamp(brightness - _Threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    float weight = max(soft, brightness - _Threshold) / max(brightness, 1e-5);
    fragColor = vec4(c * weight, 1.0);
}
