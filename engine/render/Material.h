#pragma once
#include "engine/core/Math.h"
#include "engine/render/Shader.h"
#include "engine/scene/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;
class Texture;

/// The value a material holds for one property.
struct MaterialValue {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 value{0.0f};              ///< numbers and colours (a float or int uses x)
    std::shared_ptr<Texture> texture; ///< textures; null draws the shader's default texture
    Vector2 scale{1.0f};              ///< texture tiling
    Vector2 offset{0.0f};             ///< texture offset
};

class Material;
/// Result of reading a material file.
struct MaterialResult {
    std::shared_ptr<Material> material;
    std::string error;
    bool ok() const { return material != nullptr; }
};

/// A shader with values for its properties, a render queue and a blend mode. Shared by renderers (their
/// shared materials); a renderer's own material is a copy (see MeshRenderer::material()).
/// Properties the shader does not declare may still be set and read back; they do not reach the GPU.
class Material : public Asset {
public:
    /// A material of `shader` with the shader's defaults; a null shader draws nothing.
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    /// A copy with the same shader, values, queue and blend mode.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    ~Material() override;

    /// Reads a material file ({"name", "shader", "color", "textures", "floats", "ints", "colors", "vectors",
    /// "queue", "blend"}); textures are loaded through `store`. Errors name the field, after `sourceName`
    /// when it is given.
    static MaterialResult fromJson(const nlohmann::json& json, AssetStore& store,
                                   const std::string& sourceName);

    const std::shared_ptr<Shader>& shader() const { return m_shader; }
    /// Changes the shader; values of properties with the same name and type carry over.
    void setShader(std::shared_ptr<Shader> shader);

    /// The queue this material draws in: its own when set, otherwise its shader's.
    int renderQueue() const;
    /// Sets the queue; -1 goes back to the shader's.
    void setRenderQueue(int queue) { m_queue = queue; }
    BlendMode blendMode() const;
    /// Overrides the shader's blend mode (the "Standard" shader draws opaque or transparent).
    void setBlendMode(BlendMode mode) {
        m_blend = mode;
        m_blendSet = true;
    }

    /// True when the shader declares the property.
    bool hasProperty(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setInt(std::string_view name, int value);
    int getInt(std::string_view name) const;
    void setColor(std::string_view name, Color value);
    Color getColor(std::string_view name) const;
    void setVector(std::string_view name, Vector4 value);
    Vector4 getVector(std::string_view name) const;
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    /// Tiling and offset of a texture property (also valid before a texture is set).
    void setTextureScale(std::string_view name, Vector2 scale);
    Vector2 getTextureScale(std::string_view name) const;
    void setTextureOffset(std::string_view name, Vector2 offset);
    Vector2 getTextureOffset(std::string_view name) const;

    /// "_Color".
    Color color() const { return getColor("_Color"); }
    void setColor(Color value) { setColor("_Color", value); }
    /// "_MainTex" and its tiling and offset.
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> texture) { setTexture("_MainTex", std::move(texture)); }
    Vector2 mainTextureScale() const { return getTextureScale("_MainTex"); }
    void setMainTextureScale(Vector2 v) { setTextureScale("_MainTex", v); }
    Vector2 mainTextureOffset() const { return getTextureOffset("_MainTex"); }
    void setMainTextureOffset(Vector2 v) { setTextureOffset("_MainTex", v); }

    /// Every value: first one per shader property in the shader's order, then undeclared ones.
    const std::vector<MaterialValue>& values() const { return m_values; }

private:
    MaterialValue* find(std::string_view name);
    const MaterialValue* find(std::string_view name) const;
    MaterialValue& slot(std::string_view name, ShaderPropertyType type);
    void resetToShader();

    std::shared_ptr<Shader> m_shader;
    std::vector<MaterialValue> m_values;
    int m_queue = -1;
    BlendMode m_blend = BlendMode::Opaque;
    bool m_blendSet = false;
};

} // namespace engine
