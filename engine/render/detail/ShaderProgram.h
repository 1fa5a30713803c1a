#pragma once
#include "engine/core/Math.h"
#include "engine/render/detail/Gl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Shader;
struct MaterialValue;
} // namespace engine

namespace engine::detail {

class Device;
struct ViewUniforms;

/// Engine uniforms every shader may declare; the renderer sets those a program has.
enum class BuiltinUniform : int {
    ObjectToWorld,  ///< mat4
    NormalMatrix,   ///< mat3, inverse transpose of the object-to-world rotation and scale
    MatrixV,        ///< mat4 world to view
    MatrixP,        ///< mat4 view to clip
    MatrixVP,       ///< mat4 world to clip
    InverseVP,      ///< mat4 clip to world (skyboxes)
    CameraPosition, ///< vec3 world
    ScreenParams,   ///< vec4 target width, height, 1/width, 1/height
    Time,           ///< float seconds
    LightDirection, ///< vec3 world direction the light travels
    LightColor,     ///< vec4 colour times intensity (zero without a light)
    AmbientColor,   ///< vec4 sky ambient
    ShadowMatrix,   ///< mat4 world to shadow-map texture space (xyz in 0..1)
    ShadowMap,      ///< sampler2DShadow
    ShadowStrength, ///< float 0 (no shadow) to 1
    ReceiveShadows, ///< float 1 when the renderer receives shadows
    ShadowSoftness, ///< float: 0 one sharp look-up; else four filtered ones this far apart in map uv
    AmbientGround,  ///< vec4 ground ambient (the sky's unless the scene sets its own)
    Count
};

/// A linked GL program with the locations the renderer needs.
struct ShaderProgram {
    GLuint program = 0;
    std::uint32_t generation = 0;
    bool failed = false; ///< compiled under this generation and failed: do not retry every draw
    GLint builtins[static_cast<int>(BuiltinUniform::Count)];
    /// Per declared property: its location and, for textures, the _ST location and texture unit.
    struct Property {
        GLint location = -1;
        GLint stLocation = -1;
        int unit = -1;
        GLenum glType = 0; ///< the uniform's GLSL type as linked (the value is converted to it)
    };
    std::vector<Property> properties;
    /// The view whose uniforms this program holds (Renderer::beginView numbers views), so that they are
    /// set once per view rather than per draw.
    std::uint64_t viewSerial = 0;

    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    /// Compiles and links when needed; false when the source does not build (logged once per device).
    /// `counting`: the shader's vertex stage with a fragment stage that only adds one to the red channel
    /// (see Graphics::setFragmentCounting). `shadows`: GW_SHADOWS as both stages see it, 0 none, 1 hard,
    /// 2 soft.
    bool sync(const Shader& shader, bool counting = false, int shadows = 0);
    GLint builtin(BuiltinUniform u) const { return builtins[static_cast<int>(u)]; }

    /// The following set uniforms of this program, which must be in use.
    /// The view's uniforms, unless this program holds that view already (`serial` numbers views).
    void setView(const ViewUniforms& view, std::uint64_t serial);
    /// The material's values, its textures bound on their units (the shader's default texture where a
    /// value holds none).
    void setValues(Device& device, const Shader& shader, const std::vector<MaterialValue>& values);
    /// The uniforms of one drawn object.
    void setObject(const Matrix4& objectToWorld, bool receiveShadows);
};

/// Texture unit of the shadow map; material textures use the units below it.
inline constexpr int kShadowMapUnit = 8;

/// `source` with "#define GW_SHADOWS `shadows`" after its #version line.
std::string withShadowDefine(const std::string& source, int shadows);

/// Compiles one stage, returning 0 and the log in `error` on failure.
GLuint compileStage(GLenum stage, const std::string& source, std::string& error);

} // namespace engine::detail
