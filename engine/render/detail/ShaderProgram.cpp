#include "engine/render/detail/ShaderProgram.h"

#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/render/detail/Device.h"
#include "engine/render/detail/MeshGpu.h"

namespace engine::detail {

namespace {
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
} // namespace

std::string withShadowDefine(const std::string& source, int shadows) {
    const std::string define = "#define GW_SHADOWS " + std::to_string(shadows) + "\n";
    // #version must stay the first line; a source without one is left for the compiler to refuse.
    if (source.rfind("#version", 0) != 0) return source;
    const auto end = source.find('\n');
    std::string out;
    out.reserve(source.size() + define.size() + 1);
    if (end == std::string::npos) {
        out.append(source).append("\n");
    } else {
        out.append(source, 0, end + 1);
    }
    out.append(define);
    if (end != std::string::npos) out.append(source, end + 1, std::string::npos);
    return out;
}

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
        std::string log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(s, length, nullptr, log.data());
        error = log.c_str();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

ShaderProgram::~ShaderProgram() {
    if (program && Device::current() && generation == Device::generation()) {
        glDeleteProgram(program);
        Device::current()->invalidateState();
    }
}

bool ShaderProgram::sync(const Shader& shader, bool counting, int shadows) {
    Device* device = Device::current();
    if (!device) return false;
    if (generation == Device::generation()) return program != 0;
    generation = Device::generation();
    program = 0;
    failed = false;

    std::string error;
    GLuint vs = compileStage(GL_VERTEX_SHADER, withShadowDefine(shader.vertexSource(), shadows), error);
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
    glBindAttribLocation(p, kAttribPosition, "a_position");
    glBindAttribLocation(p, kAttribNormal, "a_normal");
    glBindAttribLocation(p, kAttribUv, "a_uv");
    glBindAttribLocation(p, kAttribColor, "a_color");
    glLinkProgram(p);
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
    viewSerial = 0;
    device->useProgram(p);
    for (int i = 0; i < static_cast<int>(BuiltinUniform::Count); ++i) {
        builtins[i] = glGetUniformLocation(p, kBuiltinNames[i]);
    }
    if (builtin(BuiltinUniform::ShadowMap) >= 0)
        glUniform1i(builtin(BuiltinUniform::ShadowMap), kShadowMapUnit);

    const auto& declared = shader.properties();
    properties.assign(declared.size(), {});
    GLint active = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &active);
    for (GLint u = 0; u < active; ++u) {
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, static_cast<GLuint>(u), sizeof name, &length, &size, &type, name);
        const int index = shader.findProperty(std::string_view(name, static_cast<std::size_t>(length)));
        if (index >= 0) properties[static_cast<std::size_t>(index)].glType = type;
    }
    int unit = 0;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        Property& prop = properties[i];
        prop.location = glGetUniformLocation(p, declared[i].name.c_str());
        if (prop.glType == GL_SAMPLER_2D) {
            prop.stLocation = glGetUniformLocation(p, (declared[i].name + "_ST").c_str());
            if (prop.location >= 0 && unit < kShadowMapUnit) {
                prop.unit = unit++;
                glUniform1i(prop.location, prop.unit);
            }
        }
    }
    checkGl("ShaderProgram::sync");
    return true;
}

} // namespace engine::detail
