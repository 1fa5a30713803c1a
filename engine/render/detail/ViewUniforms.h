#pragma once
#include "engine/core/Math.h"
#include "engine/render/detail/Gl.h"

namespace engine::detail {

/// Everything the engine uniforms of one view hold (a camera render, a shadow pass, a full-screen pass).
struct ViewUniforms {
    Matrix4 view{1.0f};
    Matrix4 projection{1.0f};
    Matrix4 viewProjection{1.0f};
    Matrix4 inverseViewProjection{1.0f};
    Vector3 cameraPosition{0.0f};
    int targetWidth = 1;
    int targetHeight = 1;
    float time = 0.0f;
    Vector4 ambient{0.0f};                     ///< from the sky, on faces looking up
    Vector4 ambientGround{0.0f};               ///< bounced off the ground, on faces looking down
    Vector3 lightDirection{0.0f, -1.0f, 0.0f}; ///< the way the light travels
    Vector4 lightColor{0.0f};                  ///< colour times intensity; zero without a light
    Matrix4 shadowMatrix{1.0f};
    float shadowStrength = 0.0f; ///< 0 turns shadow look-ups off
    float shadowSoftness = 0.0f; ///< see BuiltinUniform::ShadowSoftness
    GLuint shadowMap = 0;
};

} // namespace engine::detail
