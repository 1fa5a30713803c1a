#pragma once
#include "engine/core/Math.h"
#include "engine/render/detail/Device.h"

#include <cstdint>

namespace engine {
class Material;
class Mesh;
class RenderTexture;
} // namespace engine

namespace engine::detail {

struct ShaderProgram;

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

/// Low-level drawing shared by every pass: binds a target, sets a view's uniforms, binds a material and
/// draws a mesh or a full-screen triangle. Counts draws in the device's frame figures.
class Renderer {
public:
    /// Binds a render texture (or the screen when null) and sets the viewport to the whole target.
    static void bindTarget(RenderTexture* target);
    /// Clears the bound target's colour, and its depth when asked (state that would mask the clear is reset).
    static void clear(Color colour, bool depth);
    /// Clears only the bound target's depth.
    static void clearDepth();
    /// Starts a view: later draws use these uniforms (each program picks them up on first use).
    static void beginView(const ViewUniforms& view);
    static const ViewUniforms& view();

    /// Binds the material's program, state and values; false when it cannot draw (no shader, no program).
    static bool bindMaterial(Material& material);
    /// Draws one sub-mesh (all when -1) with the bound material and an object-to-world matrix.
    static void drawMesh(Mesh& mesh, int subMesh, const Matrix4& objectToWorld, bool receiveShadows = true);
    /// Draws a material over the whole target (skyboxes, post-processing); false when it cannot.
    static bool drawFullscreen(Material& material);
    /// Draws a sky material over every pixel of the target still at the far plane (its vertices lie there),
    /// whatever depth test the shader declares.
    static bool drawSky(Material& material);
    /// The raster state a material draws with.
    static RasterState stateFor(const Material& material);

private:
    static ShaderProgram* s_program;
};

} // namespace engine::detail
