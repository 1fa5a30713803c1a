#pragma once
#include "engine/core/Math.h"
#include "engine/render/detail/Device.h"
#include "engine/render/detail/ViewUniforms.h"

#include <cstdint>

namespace engine {
class Material;
class Mesh;
class RenderTexture;
} // namespace engine

namespace engine::detail {

struct ShaderProgram;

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
