#version 300 es
precision highp float;
precision highp sampler2DShadow;

uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform vec4 _EmissionColor;

uniform vec3 gw_CameraPosition;
uniform vec3 gw_LightDirection;
uniform vec4 gw_LightColor;
uniform vec4 gw_AmbientColor;
uniform vec4 gw_AmbientGroundColor;
uniform mat4 gw_ShadowMatrix;
uniform sampler2DShadow gw_ShadowMap;
uniform float gw_ShadowStrength;
uniform float gw_ReceiveShadows;
uniform float gw_ShadowSoftness;

in vec3 v_worldPosition;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_tint;

out vec4 fragColor;

// The engine defines GW_SHADOWS (0 none, 1 hard, 2 soft); compiled on its own the shader has none.
#ifndef GW_SHADOWS
#define GW_SHADOWS 0
#endif

float lightVisibility(vec3 normal) {
#if GW_SHADOWS == 0
    return 1.0;
#else
    if (gw_ShadowStrength <= 0.0 || gw_ReceiveShadows < 0.5) return 1.0;
    // A small push along the normal keeps lit surfaces from shadowing themselves.
    vec4 s = gw_ShadowMatrix * vec4(v_worldPosition + normal * 0.03, 1.0);
    vec3 c = s.xyz / s.w;
    if (any(lessThan(c, vec3(0.0))) || any(greaterThan(c, vec3(1.0)))) return 1.0;
#if GW_SHADOWS == 2
    // Four filtered look-ups around the point: a penumbra a few texels wide instead of a stair.
    vec2 d = vec2(gw_ShadowSoftness * 0.5);
    float lit = 0.25 * (texture(gw_ShadowMap, vec3(c.xy + vec2(-d.x, -d.y), c.z)) +
                        texture(gw_ShadowMap, vec3(c.xy + vec2(d.x, -d.y), c.z)) +
                        texture(gw_ShadowMap, vec3(c.xy + vec2(-d.x, d.y), c.z)) +
                        texture(gw_ShadowMap, vec3(c.xy + vec2(d.x, d.y), c.z)));
#else
    float lit = texture(gw_ShadowMap, c);
#endif
    return mix(1.0, lit, gw_ShadowStrength);
#endif
}

void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color * vec4(v_tint, 1.0);
    vec3 n = normalize(v_normal);
    vec3 toLight = -gw_LightDirection;
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 toEye = normalize(gw_CameraPosition - v_worldPosition);
    vec3 halfway = normalize(toLight + toEye);
    float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), mix(8.0, 256.0, _Glossiness)) * _Glossiness : 0.0;
    float visible = diffuse > 0.0 ? lightVisibility(n) : 1.0;
    vec3 ambient = mix(gw_AmbientGroundColor.rgb, gw_AmbientColor.rgb, 0.5 + 0.5 * n.y);
    vec3 colour = albedo.rgb * (ambient + gw_LightColor.rgb * diffuse * visible)
                + gw_LightColor.rgb * specular * visible + _EmissionColor.rgb;
    fragColor = vec4(colour, albedo.a);
}
