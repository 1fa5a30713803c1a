#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
struct ShaderProgram;
}
enum class LightShadows;

/// How a material's fragments mix with the target.
enum class BlendMode { Opaque, Transparent, Additive, Premultiplied };
/// Which faces a shader skips.
enum class CullMode { Back, Front, Off };

/// Kinds of material property a shader declares.
enum class ShaderPropertyType { Float, Int, Color, Vector, Texture };

/// One property a shader declares, with the value a new material starts with.
struct ShaderProperty {
    std::string name; ///< uniform name, "_Color"
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 defaultValue{0.0f};           ///< numbers and colours (a float or int uses x)
    std::string defaultTexture = "white"; ///< textures: "white", "black", "grey" or "bump"
};

class Shader;
/// Result of making a shader: the shader, or null and a message.
struct ShaderResult {
    std::shared_ptr<Shader> shader;
    std::string error;
    bool ok() const { return shader != nullptr; }
};

/// A GLSL ES 3.00 program found by name, with the properties its materials carry.
///
/// Names map to a pair of files below assets/shaders/: each '/' in the name is a folder and each space is
/// an underscore, then ".vert" and ".frag" ("Trelix/UV Remap" -> shaders/Trelix/UV_Remap.vert and .frag).
/// Lines starting with "//!" in either file describe the shader to the engine:
///   //! property NAME float|int|color|vector|texture [DEFAULT]   (a texture default is
///   white|black|grey|bump)
///   //! queue 2000        //! blend opaque|transparent|additive|premultiplied
///   //! cull back|front|off   //! zwrite on|off   //! ztest lequal|always   //! shadows cast|none
/// Every texture property NAME also gets a vec4 uniform NAME_ST (tiling xy, offset zw) when the shader
/// declares it. Engine uniforms start with "gw_" (see assets/shaders/README.md).
/// The program is compiled on first draw; the shader and its properties exist without a graphics device.
/// Shared by materials; the library keeps one instance per name.
class Shader : public Asset {
public:
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    /// The shader of this name from the shader folder; null (and one error line) when its files are missing
    /// or malformed. Found shaders are kept, so later calls return the same instance.
    static std::shared_ptr<Shader> find(std::string_view name);
    /// Makes a shader from source text (tests, generated shaders); not added to the library.
    static ShaderResult fromSource(std::string name, std::string vertexSource, std::string fragmentSource);
    /// The assets folder whose shaders/ subfolder find() reads. Set by the app (and tests) before use.
    static void setAssetsFolder(std::string folder);
    static const std::string& assetsFolder();
    /// The file path below assets/ for a name, without extension ("shaders/Trelix/UV_Remap").
    static std::string pathFor(std::string_view name);
    /// Forgets every found shader (tests that edit shader files).
    static void clearLibrary();

    /// Render queue of materials that do not set their own (2000 opaque, 3000 transparent...).
    int renderQueue() const { return m_queue; }
    BlendMode blendMode() const { return m_blend; }
    CullMode cullMode() const { return m_cull; }
    bool depthWrite() const { return m_depthWrite; }
    bool depthTestAlways() const { return m_depthAlways; }
    /// False for shaders that never draw into shadow maps (skyboxes, interface, particles).
    bool castsShadows() const { return m_castsShadows; }
    const std::vector<ShaderProperty>& properties() const { return m_properties; }
    /// Index of a declared property, or -1.
    int findProperty(std::string_view propertyName) const;

    const std::string& vertexSource() const { return m_vertexSource; }
    const std::string& fragmentSource() const { return m_fragmentSource; }

    /// Renderer internals: the linked program for views with these shadows; null without a device or when it
    /// does not compile. A fragment stage that uses GW_SHADOWS gets a program per kind of shadow.
    detail::ShaderProgram* program(LightShadows shadows);
    /// Renderer internals: the program that counts fragments instead of shading them.
    detail::ShaderProgram* countingProgram();

private:
    Shader() = default;
    std::string parseDirectives(const std::string& source);

    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::vector<ShaderProperty> m_properties;
    int m_queue = 2000;
    BlendMode m_blend = BlendMode::Opaque;
    CullMode m_cull = CullMode::Back;
    bool m_depthWrite = true;
    bool m_depthAlways = false;
    bool m_castsShadows = true;
    bool m_shadowVariants = false;                        ///< the fragment stage reads GW_SHADOWS
    std::unique_ptr<detail::ShaderProgram> m_programs[3]; ///< by LightShadows
    std::unique_ptr<detail::ShaderProgram> m_countingProgram;
};

} // namespace engine
