#pragma once
#include "engine/scene/Asset.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

namespace engine {

class GameObject;
class Scene;

/// Loads assets by path below the assets folder and keeps them for the run; also holds loaded object
/// templates, as inactive-free objects of a scene that never runs.
class AssetStore {
public:
    /// Makes an asset of one type from a path ("materials/X.json", "builtin:cube"); sets `error`
    /// (without the path, which the store adds) and returns null on failure.
    using Loader =
        std::function<std::shared_ptr<Asset>(AssetStore& store, const std::string& path, std::string& error)>;

    explicit AssetStore(std::filesystem::path root);
    ~AssetStore();

    /// The process-wide store (the runner and tests set its root first).
    static AssetStore& main();
    static void setMainRoot(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }
    /// The file for a path below the root; nullopt for absolute paths or paths that leave the root.
    std::optional<std::filesystem::path> resolve(const std::string& relative) const;
    /// Reads a text file below the root; sets `error` on failure.
    std::optional<std::string> readText(const std::string& relative, std::string& error) const;

    /// Registers how assets of a type are made (by the module that owns the type).
    static void registerLoader(std::type_index type, Loader loader);
    template <class T>
    static void registerLoader(Loader loader) {
        registerLoader(typeid(T), std::move(loader));
    }

    /// The asset at `path`, loaded once and then shared. Error text names the path.
    std::shared_ptr<Asset> load(std::type_index type, const std::string& path, std::string& error);
    template <class T>
    std::shared_ptr<T> load(const std::string& path, std::string* error = nullptr) {
        std::string e;
        auto a = load(typeid(T), path, e);
        if (error) *error = e;
        return std::static_pointer_cast<T>(a);
    }
    /// Adds an asset made in code under a path (e.g. "builtin:cube"), as an asset of type `type`.
    void add(std::type_index type, const std::string& path, std::shared_ptr<Asset> asset);
    template <class T>
    void add(const std::string& path, std::shared_ptr<T> asset) {
        add(typeid(T), path, std::move(asset));
    }

    /// The top object of a template file ("templates/X.json"), loaded once; null and `error` on failure.
    GameObject* loadTemplate(const std::string& path, std::string& error);
    /// Path of a loaded template's top object, or empty.
    std::string templatePath(const GameObject& top) const;
    /// The scene that holds loaded templates (never runs).
    Scene& templateScene();
    /// Drops every cached asset and template (tests).
    void clear();

private:
    std::filesystem::path m_root;
    // Keyed by type too: one path may name assets of two kinds (a drawn mesh and its collision mesh).
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> m_assets;
    std::map<std::string, GameObject*> m_templates;
    int m_templateNesting = 0; // templates being built, one inside the other
    std::unique_ptr<Scene> m_templateScene;
};

} // namespace engine
