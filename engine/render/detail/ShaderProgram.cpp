/*
 * Builds GL programs from a Shader's sources and feeds their uniforms. sync compiles and links
 * both stages and records where the engine uniforms and declared properties live; the setters then
 * write through those stored locations and skip what the linked program lacks. A program belongs
 * to one device generation: after a change the next sync builds it again, and a failed build is
 * remembered until then. The setters write to whichever program GL has in use, so sync must have
 * succeeded and this program be current before they run.
 */
#include "engine/render/detail/ShaderProgram.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Device.h"
#include "engine/render/detail/MeshGpu.h"
#include "engine/render/detail/ViewUniforms.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::detail {

namespace {
// Indexed by BuiltinUniform, so the order must follow the enum's. The assert below compares only
// the counts; two swapped names would pass it and send each value to the other's uniform.
const char* const kBuiltinNames[] = {
    "gw_ObjectToWorld",  "gw_NormalMatrix",       "gw_MatrixV",        "gw_MatrixP",
    "gw_MatrixVP",       "gw_InverseVP",          "gw_CameraPosition", "gw_ScreenParams",
    "gw_Time",           "gw_LightDirection",     "gw_LightColor",     "gw_AmbientColor",
    "gw_ShadowMatrix",   "gw_ShadowMap",          "gw_ShadowStrength", "gw_ReceiveShadows",
    "gw_ShadowSoftness", "gw_AmbientGroundColor",
};
static_assert(sizeof kBuiltinNames / sizeof kBuiltinNames[0] == static_cast<int>(BuiltinUniform::Count));

// Every fragment that reaches the target adds 1/255, blended additively: the red channel counts them.
constexpr const char* kCountingFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0); }
)";

GLuint defaultTexture(const Device& device, const std::string& name) {
    if (name == "black") return device.blackTexture();
    if (name == "grey") return device.greyTexture();
    if (name == "bump") return device.normalTexture();
    return device.whiteTexture();
}
} // namespace

// With shadows = 2, "#version 300 es", newline, "void main..." becomes the version line, "#define
// GW_SHADOWS 2", then "void main...". The inserted line makes the compiler's log number later
// lines one higher than in the shader's own source.
std::string withShadowDefine(const std::string& source, int shadows) {
    const std::string define = "#define GW_SHADOWS " + std::to_string(shadows) + "\n";
    // #version must stay the first line; a source without one is left for the compiler to refuse.
    if (source.rfind("#version", 0) != 0) return source;
    const auto end = source.find('\n');
    std::string out;
    out.reserve(source.size() + define.size() + 1);
    // A source that is only a version line has no newline to cut at, so one is added; otherwise
    // the define would run on from the version number.
    if (end == std::string::npos) {
        out.append(source).append("\n");
    } else {
        out.append(source, 0, end + 1);
    }
    out.append(define);
    if (end != std::string::npos) out.append(source, end + 1, std::string::npos);
    return out;
}

// On success the caller owns the returned shader and `error` is left untouched.
GLuint compileStage(GLenum stage, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the terminating zero and may be 0 when there is no log; one byte is
        // kept so that the string is never empty.
        std::string log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(s, length, nullptr, log.data());
        // Going through c_str drops the terminating zero that the buffer's size includes.
        error = log.c_str();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

ShaderProgram::~ShaderProgram() {
    // The null device never makes programs, so none are of its generation.
    if (program && generation == Device::generation()) {
        // A name from an earlier generation may since have been given to another program, so only
        // a current one is deleted. GL can also reuse the freed number, which is why state
        // remembered by the device must not outlive it.
        glDeleteProgram(program);
        Device::current().invalidateState();
    }
}

// The arguments are not compared with those of the last build, so one ShaderProgram must stay with
// one combination of shader, `counting` and `shadows`; otherwise the first combination's program
// would be reported as ready for the others.
bool ShaderProgram::sync(const Shader& shader, bool counting, int shadows) {
    Device& device = Device::current();
    if (device.isNull()) return false;
    if (generation == Device::generation()) return program != 0;
    // Recorded before the build, so that a failure counts as this generation's attempt and later
    // calls return false at once. The old name is zeroed and not deleted because it was of another
    // generation.
    generation = Device::generation();
    program = 0;
    failed = false;

    std::string error;
    GLuint vs = compileStage(GL_VERTEX_SHADER, withShadowDefine(shader.vertexSource(), shadows), error);
    // Compiled only once the vertex stage has succeeded, so `error` holds the log of the stage
    // that failed first.
    GLuint fs = vs ? compileStage(GL_FRAGMENT_SHADER,
                                  counting ? std::string(kCountingFragment)
                                           : withShadowDefine(shader.fragmentSource(), shadows),
                                  error)
                   : 0;
    if (!vs || !fs) {
        Log::error("Shader '" + shader.name() + "' does not compile: " + error);
        if (vs) glDeleteShader(vs);
        failed = true;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Attribute bindings take effect at link time, so they must come before glLinkProgram. Fixed
    // locations let one mesh layout serve every program.
    glBindAttribLocation(p, kAttribPosition, "a_position");
    glBindAttribLocation(p, kAttribNormal, "a_normal");
    glBindAttribLocation(p, kAttribUv, "a_uv");
    glBindAttribLocation(p, kAttribColor, "a_color");
    glLinkProgram(p);
    // Attached shaders are only marked for deletion and go with the program. Doing it before the
    // link check covers both outcomes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(p, length, nullptr, log.data());
        Log::error("Shader '" + shader.name() + "' does not link: " + log.c_str());
        glDeleteProgram(p);
        failed = true;
        return false;
    }
    program = p;
    // A new program holds no view's uniforms. The reset makes the next setView write them,
    // provided that views are never numbered 0.
    viewSerial = 0;
    // glUniform calls act on the program in use, so this must precede the sampler assignments
    // below.
    device.useProgram(p);
    for (int i = 0; i < static_cast<int>(BuiltinUniform::Count); ++i) {
        // The location is -1 when the program does not declare the uniform or the linker dropped
        // it, which the setters test for.
        builtins[i] = glGetUniformLocation(p, kBuiltinNames[i]);
    }
    if (builtin(BuiltinUniform::ShadowMap) >= 0)
        glUniform1i(builtin(BuiltinUniform::ShadowMap), kShadowMapUnit);

    const auto& declared = shader.properties();
    // Kept parallel to the shader's declared properties: setValues pairs properties, values and
    // declarations by index.
    properties.assign(declared.size(), {});
    GLint active = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &active);
    for (GLint u = 0; u < active; ++u) {
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, static_cast<GLuint>(u), sizeof name, &length, &size, &type, name);
        // Active uniforms that match no declared property are passed over. A declared property the
        // program does not use keeps type 0 and ends with location -1.
        const int index = shader.findProperty(std::string_view(name, static_cast<std::size_t>(length)));
        if (index >= 0) properties[static_cast<std::size_t>(index)].glType = type;
    }
    int unit = 0;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        Property& prop = properties[i];
        prop.location = glGetUniformLocation(p, declared[i].name.c_str());
        if (prop.glType == GL_SAMPLER_2D) {
            prop.stLocation = glGetUniformLocation(p, (declared[i].name + "_ST").c_str());
            // Units are dealt out from 0 to 7 in declaration order, leaving 8 to the shadow map. A
            // sampler keeps its unit in the program, so setValues only has to bind the texture.
            if (prop.location >= 0 && unit < kShadowMapUnit) {
                prop.unit = unit++;
                glUniform1i(prop.location, prop.unit);
            }
        }
    }
    checkGl("ShaderProgram::sync");
    return true;
}

void ShaderProgram::setView(const ViewUniforms& v, std::uint64_t serial) {
    // GL keeps uniform values with each program, so they survive switching to another and back.
    // This needs a view's contents to stay fixed under one serial.
    if (viewSerial == serial) return;
    viewSerial = serial;
    auto loc = [&](BuiltinUniform u) { return builtin(u); };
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
    // A 1920 x 1080 target gives about (1920, 1080, 0.00052, 0.00093). Neither side may be zero.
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
        // Without a map the strength sent is 0 whatever the light asks for, because the shadow
        // matrix then describes no texture.
        glUniform1f(loc(BuiltinUniform::ShadowStrength), v.shadowMap ? v.shadowStrength : 0.0f);
    }
}

void ShaderProgram::setValues(Device& device, const Shader& shader,
                              const std::vector<MaterialValue>& values) {
    const auto& declared = shader.properties();
    // Stops at the shorter list; properties beyond it keep what the program last held.
    for (std::size_t i = 0; i < properties.size() && i < values.size(); ++i) {
        const ShaderProgram::Property& prop = properties[i];
        if (prop.location < 0) continue;
        const MaterialValue& v = values[i];
        switch (prop.glType) {
        case GL_FLOAT:
            glUniform1f(prop.location, v.value.x);
            break;
        case GL_INT:
        case GL_BOOL:
            // The cast cuts off the fraction: 2.7 reaches an int as 2, and 0.5 reaches a bool as
            // false.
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
            GLuint name = v.texture ? device.textureName(v.texture->gpuTexture()) : 0;
            // A value without a texture and a texture whose device name is 0 both end up here, so
            // the unit does not keep an earlier material's texture.
            if (!name) name = defaultTexture(device, declared[i].defaultTexture);
            device.bindTexture(prop.unit, GL_TEXTURE_2D, name);
            break;
        }
        default:
            break;
        }
        // Scale goes in xy and offset in zw. Only samplers have this location looked up; for other
        // types it stays -1.
        if (prop.stLocation >= 0) glUniform4f(prop.stLocation, v.scale.x, v.scale.y, v.offset.x, v.offset.y);
    }
}

void ShaderProgram::setObject(const Matrix4& objectToWorld, bool receiveShadows) {
    if (builtin(BuiltinUniform::ObjectToWorld) >= 0) {
        glUniformMatrix4fv(builtin(BuiltinUniform::ObjectToWorld), 1, GL_FALSE,
                           glm::value_ptr(objectToWorld));
    }
    if (builtin(BuiltinUniform::NormalMatrix) >= 0) {
        // The inverse transpose keeps normals perpendicular to stretched surfaces: a scale of (2,
        // 1, 1) becomes (0.5, 1, 1) for them. Lengths change with it, and an axis scaled to 0 has
        // no inverse.
        const Matrix3 normal = glm::transpose(glm::inverse(Matrix3(objectToWorld)));
        glUniformMatrix3fv(builtin(BuiltinUniform::NormalMatrix), 1, GL_FALSE, glm::value_ptr(normal));
    }
    if (builtin(BuiltinUniform::ReceiveShadows) >= 0) {
        glUniform1f(builtin(BuiltinUniform::ReceiveShadows), receiveShadows ? 1.0f : 0.0f);
    }
}

} // namespace engine::detail
