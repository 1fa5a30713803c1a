#include "engine/render/detail/Renderer.h"

#include "engine/platform/GlContext.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/MeshGpu.h"
#include "engine/render/detail/ShaderProgram.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::detail {

ShaderProgram* Renderer::s_program = nullptr;

namespace {
ViewUniforms s_view;
std::uint64_t s_viewSerial = 1;

void setViewUniforms(ShaderProgram& p) {
    if (p.viewSerial == s_viewSerial) return;
    p.viewSerial = s_viewSerial;
    const ViewUniforms& v = s_view;
    auto loc = [&](BuiltinUniform u) { return p.builtin(u); };
    if (loc(BuiltinUniform::MatrixV) >= 0)
        glUniformMatrix4fv(loc(BuiltinUniform::MatrixV), 1, GL_FALSE, glm::value_ptr(v.view));
    if (loc(BuiltinUniform::MatrixP) >= 0)
        glUniformMatrix4fv(loc(BuiltinUniform::MatrixP), 1, GL_FALSE, glm::value_ptr(v.projection));
    if (loc(BuiltinUniform::MatrixVP) >= 0)
        glUniformMatrix4fv(loc(BuiltinUniform::MatrixVP), 1, GL_FALSE, glm::value_ptr(v.viewProjection));
    if (loc(BuiltinUniform::InverseVP) >= 0)
        glUniformMatrix4fv(loc(BuiltinUniform::InverseVP), 1, GL_FALSE,
                           glm::value_ptr(v.inverseViewProjection));
    if (loc(BuiltinUniform::CameraPosition) >= 0)
        glUniform3fv(loc(BuiltinUniform::CameraPosition), 1, glm::value_ptr(v.cameraPosition));
    if (loc(BuiltinUniform::ScreenParams) >= 0) {
        glUniform4f(loc(BuiltinUniform::ScreenParams), static_cast<float>(v.targetWidth),
                    static_cast<float>(v.targetHeight), 1.0f / static_cast<float>(v.targetWidth),
                    1.0f / static_cast<float>(v.targetHeight));
    }
    if (loc(BuiltinUniform::Time) >= 0) glUniform1f(loc(BuiltinUniform::Time), v.time);
    if (loc(BuiltinUniform::LightDirection) >= 0)
        glUniform3fv(loc(BuiltinUniform::LightDirection), 1, glm::value_ptr(v.lightDirection));
    if (loc(BuiltinUniform::LightColor) >= 0)
        glUniform4fv(loc(BuiltinUniform::LightColor), 1, glm::value_ptr(v.lightColor));
    if (loc(BuiltinUniform::AmbientColor) >= 0)
        glUniform4fv(loc(BuiltinUniform::AmbientColor), 1, glm::value_ptr(v.ambient));
    if (loc(BuiltinUniform::AmbientGround) >= 0)
        glUniform4fv(loc(BuiltinUniform::AmbientGround), 1, glm::value_ptr(v.ambientGround));
    if (loc(BuiltinUniform::ShadowMatrix) >= 0)
        glUniformMatrix4fv(loc(BuiltinUniform::ShadowMatrix), 1, GL_FALSE, glm::value_ptr(v.shadowMatrix));
    if (loc(BuiltinUniform::ShadowSoftness) >= 0)
        glUniform1f(loc(BuiltinUniform::ShadowSoftness), v.shadowSoftness);
    if (loc(BuiltinUniform::ShadowStrength) >= 0) {
        glUniform1f(loc(BuiltinUniform::ShadowStrength), v.shadowMap ? v.shadowStrength : 0.0f);
    }
}

GLuint defaultTexture(const Device& device, const std::string& name) {
    if (name == "black") return device.blackTexture();
    if (name == "grey") return device.greyTexture();
    if (name == "bump") return device.normalTexture();
    return device.whiteTexture();
}

} // namespace

void Renderer::bindTarget(RenderTexture* target) {
    Device* device = Device::current();
    if (!device) return;
    if (target) {
        device->bindFramebuffer(target->glFramebuffer());
        device->viewport(0, 0, target->width(), target->height());
    } else {
        device->bindFramebuffer(device->context().screenFramebuffer());
        device->viewport(0, 0, device->context().width(), device->context().height());
    }
}

void Renderer::clear(Color colour, bool depth) {
    Device* device = Device::current();
    if (!device) return;
    RasterState state;
    state.depthWrite = true;
    state.colourWrite = true;
    device->setState(state);
    // A count starts from nothing: the clear is not a fragment.
    if (device->countingFragments()) colour = Color(0, 0, 0, 0);
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
}

void Renderer::clearDepth() {
    Device* device = Device::current();
    if (!device) return;
    RasterState state;
    device->setState(state);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Renderer::beginView(const ViewUniforms& view) {
    s_view = view;
    ++s_viewSerial;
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
    if (shader) {
        state.cull = shader->cullMode() == CullMode::Back    ? Cull::Back
                     : shader->cullMode() == CullMode::Front ? Cull::Front
                                                             : Cull::Off;
        state.depthTest = shader->depthTestAlways() ? DepthTest::Always : DepthTest::LessEqual;
        // Blended surfaces never hide what is drawn after them.
        state.depthWrite = shader->depthWrite() && state.blend == Blend::Opaque;
    }
    if (const Device* device = Device::current(); device && device->countingFragments())
        state.blend = Blend::Count;
    return state;
}

bool Renderer::bindMaterial(Material& material) {
    Device* device = Device::current();
    Shader* shader = material.shader().get();
    if (!device || !shader) return false;
    const LightShadows shadows = !s_view.shadowMap              ? LightShadows::None
                                 : s_view.shadowSoftness > 0.0f ? LightShadows::Soft
                                                                : LightShadows::Hard;
    ShaderProgram* program =
        device->countingFragments() ? shader->countingProgram() : shader->program(shadows);
    if (!program) return false;
    device->useProgram(program->program);
    s_program = program;
    setViewUniforms(*program);
    device->setState(stateFor(material));

    const auto& declared = shader->properties();
    const auto& values = material.values();
    for (std::size_t i = 0; i < program->properties.size() && i < values.size(); ++i) {
        const ShaderProgram::Property& prop = program->properties[i];
        if (prop.location < 0) continue;
        const MaterialValue& v = values[i];
        switch (prop.glType) {
        case GL_FLOAT:
            glUniform1f(prop.location, v.value.x);
            break;
        case GL_INT:
        case GL_BOOL:
            glUniform1i(prop.location, static_cast<GLint>(v.value.x));
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(prop.location, v.value.x, v.value.y);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(prop.location, v.value.x, v.value.y, v.value.z);
            break;
        case GL_FLOAT_VEC4:
            glUniform4fv(prop.location, 1, glm::value_ptr(v.value));
            break;
        case GL_SAMPLER_2D: {
            GLuint name = v.texture ? v.texture->glTexture() : 0;
            if (!name) name = defaultTexture(*device, declared[i].defaultTexture);
            device->bindTexture(prop.unit, GL_TEXTURE_2D, name);
            break;
        }
        default:
            break;
        }
        if (prop.stLocation >= 0) glUniform4f(prop.stLocation, v.scale.x, v.scale.y, v.offset.x, v.offset.y);
    }
    if (program->builtin(BuiltinUniform::ShadowMap) >= 0) {
        device->bindTexture(kShadowMapUnit, GL_TEXTURE_2D,
                            s_view.shadowMap ? s_view.shadowMap : device->noShadowTexture());
    }
    return true;
}

void Renderer::drawMesh(Mesh& mesh, int subMesh, const Matrix4& objectToWorld, bool receiveShadows) {
    Device* device = Device::current();
    if (!device || !s_program) return;
    MeshGpu* gpu = mesh.gpu();
    if (!gpu) return;
    ShaderProgram& p = *s_program;
    if (p.builtin(BuiltinUniform::ObjectToWorld) >= 0) {
        glUniformMatrix4fv(p.builtin(BuiltinUniform::ObjectToWorld), 1, GL_FALSE,
                           glm::value_ptr(objectToWorld));
    }
    if (p.builtin(BuiltinUniform::NormalMatrix) >= 0) {
        const Matrix3 normal = glm::transpose(glm::inverse(Matrix3(objectToWorld)));
        glUniformMatrix3fv(p.builtin(BuiltinUniform::NormalMatrix), 1, GL_FALSE, glm::value_ptr(normal));
    }
    if (p.builtin(BuiltinUniform::ReceiveShadows) >= 0) {
        glUniform1f(p.builtin(BuiltinUniform::ReceiveShadows), receiveShadows ? 1.0f : 0.0f);
    }
    gpu->draw(subMesh);
}

bool Renderer::drawFullscreen(Material& material) {
    Device* device = Device::current();
    if (!bindMaterial(material)) return false;
    device->bindVertexArray(device->emptyVertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    device->countDraw(1);
    return true;
}

bool Renderer::drawSky(Material& material) {
    Device* device = Device::current();
    if (!bindMaterial(material)) return false;
    RasterState state = stateFor(material);
    state.depthTest = DepthTest::LessEqual;
    state.depthWrite = false;
    device->setState(state);
    device->bindVertexArray(device->emptyVertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    device->countDraw(1);
    return true;
}

} // namespace engine::detail
