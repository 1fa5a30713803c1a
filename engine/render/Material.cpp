/*
 * Holds a shader with a list of named values for it, and builds such materials from JSON. The list
 * starts from the shader's properties and their defaults; setters go through slot(), which adds a
 * missing name, and getters through find(), which adds nothing. Queue and blend mode follow the
 * shader until the material sets its own. fromJson() applies its values through the same setters,
 * so a property name the shader does not declare is stored and not refused.
 */
#include "engine/render/Material.h"

#include "engine/render/Texture.h"
#include "engine/scene/AssetStore.h"

#include <nlohmann/json.hpp>

namespace engine {

Material::Material(std::shared_ptr<Shader> shader, std::string name) : m_shader(std::move(shader)) {
    setName(std::move(name));
    resetToShader();
}

// The value list is copied, so setting a value on one material leaves the other alone, while the
// shader and the textures are shared.
Material::Material(const Material& other)
    : Asset(other), m_shader(other.m_shader), m_values(other.m_values), m_queue(other.m_queue),
      m_blend(other.m_blend), m_blendSet(other.m_blendSet) {
    // A copy is made at run time: it came from nowhere on disk.
    setPath({});
}

Material::~Material() = default;

// Rebuilds the list for the current shader and carries old values over by name. An old Float "a"
// replaces the new default if the shader declares "a" as Float, is dropped if it declares another
// type, and is added at the end if it declares no "a".
void Material::resetToShader() {
    std::vector<MaterialValue> old = std::move(m_values);
    // A moved-from vector has no promised content, so it is emptied before refilling.
    m_values.clear();
    if (m_shader) {
        for (const ShaderProperty& p : m_shader->properties()) {
            MaterialValue v;
            v.name = p.name;
            v.type = p.type;
            v.value = p.defaultValue;
            m_values.push_back(std::move(v));
        }
    }
    for (MaterialValue& v : old) {
        // Looked up again for each value, because push_back() may move the list and leave earlier
        // pointers dangling.
        MaterialValue* same = find(v.name);
        if (!same)
            m_values.push_back(std::move(v));
        else if (same->type == v.type)
            *same = std::move(v);
    }
}

void Material::setShader(std::shared_ptr<Shader> shader) {
    m_shader = std::move(shader);
    resetToShader();
}

int Material::renderQueue() const {
    // A negative number means that no queue was set. A set one wins whatever the blend mode.
    // Otherwise a shader queue of 2000 with additive blending set here gives 3000, while 3100
    // stays 3100.
    if (m_queue >= 0) return m_queue;
    const int shaderQueue = m_shader ? m_shader->renderQueue() : 2000;
    // A shader that draws opaque by default but is switched to blending moves to the transparent queue.
    if (m_blendSet && m_blend != BlendMode::Opaque && shaderQueue <= 2500) return 3000;
    return shaderQueue;
}

BlendMode Material::blendMode() const {
    // A separate flag is needed because Opaque is a choice too: it can override a shader that
    // blends.
    if (m_blendSet) return m_blend;
    return m_shader ? m_shader->blendMode() : BlendMode::Opaque;
}

// The pointer holds only until the list grows or is rebuilt.
MaterialValue* Material::find(std::string_view name) {
    for (MaterialValue& v : m_values) {
        if (v.name == name) return &v;
    }
    return nullptr;
}

const MaterialValue* Material::find(std::string_view name) const {
    // The cast only selects the other overload, which changes nothing, and the result is const
    // again.
    return const_cast<Material*>(this)->find(name);
}

// Finds the value or adds it. `type` counts only for a new name: an existing value keeps its own
// type, so setFloat() on a colour changes its x and leaves the rest. Use the reference at once,
// since the next added name may move the list.
MaterialValue& Material::slot(std::string_view name, ShaderPropertyType type) {
    if (MaterialValue* v = find(name)) return *v;
    MaterialValue v;
    v.name = std::string(name);
    v.type = type;
    if (type == ShaderPropertyType::Color) v.value = Vector4(1.0f);
    m_values.push_back(std::move(v));
    return m_values.back();
}

// Asks the shader and not the list: a name that a setter added is still false here, although its
// getter returns the value.
bool Material::hasProperty(std::string_view name) const {
    return m_shader && m_shader->findProperty(name) >= 0;
}

void Material::setFloat(std::string_view name, float value) {
    slot(name, ShaderPropertyType::Float).value.x = value;
}
float Material::getFloat(std::string_view name) const {
    const MaterialValue* v = find(name);
    return v ? v->value.x : 0.0f;
}

void Material::setInt(std::string_view name, int value) {
    // Ints share the float storage, so they are exact only up to 16777216; 16777217 reads back as
    // 16777216.
    slot(name, ShaderPropertyType::Int).value.x = static_cast<float>(value);
}
int Material::getInt(std::string_view name) const {
    const MaterialValue* v = find(name);
    // The cast cuts towards zero, so a value stored by setFloat() as 2.9 reads as 2.
    return v ? static_cast<int>(v->value.x) : 0;
}

void Material::setColor(std::string_view name, Color value) {
    slot(name, ShaderPropertyType::Color).value = value.toVec4();
}
Color Material::getColor(std::string_view name) const {
    const MaterialValue* v = find(name);
    return v ? Color(v->value.x, v->value.y, v->value.z, v->value.w) : Color(0, 0, 0, 0);
}

void Material::setVector(std::string_view name, Vector4 value) {
    slot(name, ShaderPropertyType::Vector).value = value;
}
Vector4 Material::getVector(std::string_view name) const {
    const MaterialValue* v = find(name);
    return v ? v->value : Vector4(0.0f);
}

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    // Replaces the texture alone; scale and offset in the same slot stay, so the three can be set
    // in any order.
    slot(name, ShaderPropertyType::Texture).texture = std::move(texture);
}
std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    const MaterialValue* v = find(name);
    return v ? v->texture : nullptr;
}

void Material::setTextureScale(std::string_view name, Vector2 scale) {
    slot(name, ShaderPropertyType::Texture).scale = scale;
}
Vector2 Material::getTextureScale(std::string_view name) const {
    const MaterialValue* v = find(name);
    // A missing name reads as scale 1 and, below, as offset 0, which leaves texture coordinates
    // unchanged.
    return v ? v->scale : Vector2(1.0f);
}

void Material::setTextureOffset(std::string_view name, Vector2 offset) {
    slot(name, ShaderPropertyType::Texture).offset = offset;
}
Vector2 Material::getTextureOffset(std::string_view name) const {
    const MaterialValue* v = find(name);
    return v ? v->offset : Vector2(0.0f);
}

namespace {

// A count of 4 also accepts three numbers, and then out.w keeps what the caller put there: [1,
// 0.5, 0] read over ones gives (1, 0.5, 0, 1). Other counts must match exactly. After a failure
// `out` may be partly overwritten.
bool readNumbers(const nlohmann::json& j, int count, Vector4& out, std::string& error,
                 const std::string& where) {
    if (!j.is_array() || static_cast<int>(j.size()) < (count == 4 ? 3 : count) ||
        static_cast<int>(j.size()) > count) {
        error = where + ": expected an array of " + std::to_string(count) + " numbers";
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            error = where + ": expected numbers";
            return false;
        }
        out[static_cast<int>(i)] = j[i].get<float>();
    }
    return true;
}

} // namespace

// Stops at the first problem and returns no material, only a message; the half-built one goes with
// its last pointer.
MaterialResult Material::fromJson(const nlohmann::json& json, AssetStore& store, const std::string& source) {
    auto fail = [&](const std::string& text) {
        return MaterialResult{nullptr, source.empty() ? text : source + ": " + text};
    };
    if (!json.is_object()) return fail("expected an object");
    if (!json.contains("shader") || !json["shader"].is_string())
        return fail("shader: expected a shader name");
    const std::string shaderName = json["shader"].get<std::string>();
    auto shader = Shader::find(shaderName);
    if (!shader) return fail("shader: no shader named '" + shaderName + "'");
    // The shader comes before all other keys, so that its properties are in the list with their
    // declared types when values arrive.
    auto material = std::make_shared<Material>(shader);

    std::string error;
    // The library's default object type iterates in sorted key order and not in file order, so
    // "color" is applied before "colors", and the later write to the same property wins.
    for (const auto& [key, value] : json.items()) {
        if (key == "shader") continue;
        if (key == "name") {
            if (!value.is_string()) return fail("name: expected a string");
            material->setName(value.get<std::string>());
        } else if (key == "queue") {
            if (!value.is_number_integer()) return fail("queue: expected an integer");
            material->setRenderQueue(value.get<int>());
        } else if (key == "blend") {
            const std::string b = value.is_string() ? value.get<std::string>() : "";
            if (b == "opaque")
                material->setBlendMode(BlendMode::Opaque);
            else if (b == "transparent")
                material->setBlendMode(BlendMode::Transparent);
            else if (b == "additive")
                material->setBlendMode(BlendMode::Additive);
            else if (b == "premultiplied")
                material->setBlendMode(BlendMode::Premultiplied);
            else
                return fail("blend: expected opaque, transparent, additive or premultiplied");
        } else if (key == "color") {
            Vector4 c(1.0f);
            if (!readNumbers(value, 4, c, error, "color")) return fail(error);
            material->setColor(Color(c.x, c.y, c.z, c.w));
        } else if (key == "floats" || key == "ints" || key == "colors" || key == "vectors") {
            if (!value.is_object()) return fail(key + ": expected an object");
            for (const auto& [prop, v] : value.items()) {
                const std::string where = key + "." + prop;
                if (key == "floats") {
                    if (!v.is_number()) return fail(where + ": expected a number");
                    material->setFloat(prop, v.get<float>());
                } else if (key == "ints") {
                    // The test looks at how the number is written: 2 passes, while 2.0 is a
                    // floating-point number and is refused.
                    if (!v.is_number_integer()) return fail(where + ": expected an integer");
                    material->setInt(prop, v.get<int>());
                } else {
                    // The starting value supplies a missing fourth number: alpha 1 for colours, w
                    // 0 for vectors.
                    Vector4 c(key == "colors" ? 1.0f : 0.0f);
                    if (!readNumbers(v, 4, c, error, where)) return fail(error);
                    if (key == "colors")
                        material->setColor(prop, Color(c.x, c.y, c.z, c.w));
                    else
                        material->setVector(prop, c);
                }
            }
        } else if (key == "textures") {
            if (!value.is_object()) return fail("textures: expected an object");
            for (const auto& [prop, t] : value.items()) {
                const std::string where = "textures." + prop;
                // A bare string is the short form for a path; the object form can add tiling and
                // offset.
                if (t.is_string()) {
                    auto texture = store.load<Texture>(t.get<std::string>(), &error);
                    if (!texture) return fail(where + ": " + error);
                    material->setTexture(prop, texture);
                    continue;
                }
                if (!t.is_object()) return fail(where + ": expected a path or an object");
                // "path" is not required here: an object with only "tiling" sets the scale and
                // leaves the texture as it was.
                for (const auto& [field, v] : t.items()) {
                    if (field == "path") {
                        if (!v.is_string()) return fail(where + ".path: expected a string");
                        auto texture = store.load<Texture>(v.get<std::string>(), &error);
                        if (!texture) return fail(where + ".path: " + error);
                        material->setTexture(prop, texture);
                    } else if (field == "tiling" || field == "offset") {
                        Vector4 n(0.0f);
                        if (!readNumbers(v, 2, n, error, where + "." + field)) return fail(error);
                        if (field == "tiling")
                            material->setTextureScale(prop, {n.x, n.y});
                        else
                            material->setTextureOffset(prop, {n.x, n.y});
                    } else {
                        // Refused and not skipped, so that a misspelt field is reported instead of
                        // quietly leaving a default.
                        return fail(where + ": unknown field '" + field + "'");
                    }
                }
            }
        } else {
            return fail("unknown field '" + key + "'");
        }
    }
    return {material, {}};
}

} // namespace engine
