#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class AssetStore;
class GameObject;
class Scene;

/// Limits of scene and template files, each far above what a level needs; a file past one is refused
/// with an error naming the file and the object.
/// Levels of `children` below a top object, templates' own levels included.
inline constexpr int kMaxObjectDepth = 100;
/// Objects in one scene, copies of templates included.
inline constexpr int kMaxObjectsPerScene = 100000;
/// Objects that one template expands to, the copies of templates inside it included.
inline constexpr int kMaxObjectsPerTemplate = 20000;
/// Templates that name templates, one inside the other.
inline constexpr int kMaxTemplateNesting = 32;

/// Builds a scene from its JSON file, in steps so that an asynchronous load can spread the work over
/// frames. Nothing runs while building: the scene is switched in (and starts running) by the caller.
/// Errors name the file, the object path and the field.
class SceneBuilder {
public:
    /// `displayPath` is how errors name the file ("assets/scenes/Level1Scene.json").
    SceneBuilder(AssetStore& assets, std::string displayPath, std::string sceneName);
    ~SceneBuilder();

    /// Parses the text; false with error() on failure.
    bool begin(const std::string& text);
    /// Builds up to `maxObjects` more top-level objects; false with error() on failure.
    bool buildNext(int maxObjects);
    /// Top-level objects built so far and in all.
    int built() const { return m_next; }
    int total() const;
    /// Resolves references and hands over the finished scene; null with error() on failure.
    std::unique_ptr<Scene> finish();
    const std::string& error() const { return m_error; }

    /// Checks a scene setting's value: an error message, or nothing when the value is good.
    using SettingCheck = std::function<std::optional<std::string>(const nlohmann::json& value)>;
    /// Known scene settings keys ("ambient", "skybox"...), registered by the systems that read them, with
    /// the check that loading runs on each value (none: any value).
    static void registerSettingKey(const std::string& key, SettingCheck check = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_next = 0;
    std::string m_error;
};

/// Builds the top object of a template file into `into` (which does not run). Null and `error` on failure.
GameObject* buildTemplate(AssetStore& assets, const std::string& displayPath, const std::string& text,
                          Scene& into, std::string& error);

} // namespace engine
