/*
 * Turns materials and meshes into device calls, around a current view and a current program held
 * as static state. beginView stores the view's uniforms, bindMaterial chooses a program and gives
 * it the view, raster state and material values, and drawMesh adds the object's matrix and draws.
 * The order matters: beginView forgets the program, so drawMesh does nothing until a material is
 * bound again. While the device counts fragments, the clear colour, blend and program are swapped
 * for counting ones.
 */
#include "engine/render/detail/Renderer.h"

#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/MeshGpu.h"
#include "engine/render/detail/ShaderProgram.h"

namespace engine::detail {

ShaderProgram* Renderer::s_program = nullptr;

namespace {
ViewUniforms s_view;
// Grows with each view and is handed to programs along with the uniforms, so that a new view can
// be told from one already set.
std::uint64_t s_viewSerial = 1;
} // namespace

// A caller that wants only part of the target sets its own viewport afterwards, as renderCamera
// does.
void Renderer::bindTarget(RenderTexture* target) {
    Device& device = Device::current();
    if (target) {
        device.bindFramebuffer(device.framebufferName(target->gpuTarget()));
        device.viewport(0, 0, target->width(), target->height());
    } else {
        device.bindFramebuffer(device.screenFramebuffer());
        device.viewport(0, 0, device.screenWidth(), device.screenHeight());
    }
}

void Renderer::clear(Color colour, bool depth) {
    Device& device = Device::current();
    // A count starts from nothing: the clear is not a fragment.
    if (device.countingFragments()) colour = Color(0, 0, 0, 0);
    device.clear(colour.r, colour.g, colour.b, colour.a, true, depth);
}

void Renderer::clearDepth() {
    Device::current().clear(0, 0, 0, 0, false, true);
}

void Renderer::beginView(const ViewUniforms& view) {
    s_view = view;
    ++s_viewSerial;
    // The last program still holds the old view's uniforms, so it must not be drawn with until
    // bindMaterial has run again.
    s_program = nullptr;
}

const ViewUniforms& Renderer::view() {
    return s_view;
}

RasterState Renderer::stateFor(const Material& material) {
    RasterState state;
    const Shader* shader = material.shader().get();
    switch (material.blendMode()) {
    case BlendMode::Opaque:
        state.blend = Blend::Opaque;
        break;
    case BlendMode::Transparent:
        state.blend = Blend::Alpha;
        break;
    case BlendMode::Additive:
        state.blend = Blend::Additive;
        break;
    case BlendMode::Premultiplied:
        state.blend = Blend::Premultiplied;
        break;
    }
    // Without a shader, the cull and depth fields keep the defaults of RasterState.
    if (shader) {
        state.cull = shader->cullMode() == CullMode::Back    ? Cull::Back
                     : shader->cullMode() == CullMode::Front ? Cull::Front
                                                             : Cull::Off;
        state.depthTest = shader->depthTestAlways() ? DepthTest::Always : DepthTest::LessEqual;
        // Blended surfaces never hide what is drawn after them.
        state.depthWrite = shader->depthWrite() && state.blend == Blend::Opaque;
    }
    // Comes last so that only the blend is replaced: an opaque material still writes depth while
    // counting, and hides what it would hide in a normal frame.
    if (Device::current().countingFragments()) state.blend = Blend::Count;
    return state;
}

// On success the program stays current for the drawMesh calls that follow. On false s_program may
// still be that of an earlier material, so the caller must skip its draws.
bool Renderer::bindMaterial(Material& material) {
    Device& device = Device::current();
    Shader* shader = material.shader().get();
    if (!shader) return false;
    // The shadow variant follows the view, not the material: no shadow map gives None, a softness
    // above zero Soft, otherwise Hard.
    const LightShadows shadows = !s_view.shadowMap              ? LightShadows::None
                                 : s_view.shadowSoftness > 0.0f ? LightShadows::Soft
                                                                : LightShadows::Hard;
    // No program is made on the null device: nothing below runs without a GPU.
    ShaderProgram* program =
        device.countingFragments() ? shader->countingProgram() : shader->program(shadows);
    if (!program) return false;
    device.useProgram(program->program);
    s_program = program;
    program->setView(s_view, s_viewSerial);
    device.setState(stateFor(material));

    program->setValues(device, *shader, material.values());
    // A program that samples the shadow map gets a texture even in a view without shadows, so it
    // does not read whatever was left on that unit.
    if (program->builtin(BuiltinUniform::ShadowMap) >= 0) {
        device.bindTexture(kShadowMapUnit, GL_TEXTURE_2D,
                           s_view.shadowMap ? s_view.shadowMap : device.noShadowTexture());
    }
    return true;
}

void Renderer::drawMesh(Mesh& mesh, int subMesh, const Matrix4& objectToWorld, bool receiveShadows) {
    if (!s_program) return;
    MeshGpu* gpu = mesh.gpu();
    if (!gpu) return;
    s_program->setObject(objectToWorld, receiveShadows);
    gpu->draw(subMesh);
}

bool Renderer::drawFullscreen(Material& material) {
    if (!bindMaterial(material)) return false;
    Device::current().drawFullscreenTriangle();
    return true;
}

bool Renderer::drawSky(Material& material) {
    if (!bindMaterial(material)) return false;
    Device& device = Device::current();
    // bindMaterial has just set the material's own state; this replaces its depth part and keeps
    // cull and blend. With less-or-equal, the sky passes where the depth is still at the far plane
    // and fails behind anything nearer.
    RasterState state = stateFor(material);
    state.depthTest = DepthTest::LessEqual;
    state.depthWrite = false;
    device.setState(state);
    device.drawFullscreenTriangle();
    return true;
}

} // namespace engine::detail
