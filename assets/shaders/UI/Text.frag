#version 300 es
precision highp float;

uniform sampler2D _MainTex;
uniform vec4 _Color;

in vec2 v_uv;
in vec4 v_color;

out vec4 fragColor;

void main() {
    float coverage = texture(_MainTex, v_uv).a;
    vec4 c = v_color * _Color;
    fragColor = vec4(c.rgb, c.a * coverage);
}
