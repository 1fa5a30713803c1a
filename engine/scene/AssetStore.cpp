/*
 * Turns paths below a root folder into shared assets and object templates, each cached after its
 * first load. Assets come from loaders registered by type, in one table that all stores use;
 * templates are built from their text into a private scene that owns their objects. Failures
 * return null with an error text and are not cached, so a later request tries again.
 */
#include "engine/scene/AssetStore.h"

#include "engine/core/JsonLimits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

#include <fstream>
#include <map>
#include <sstream>

namespace engine {
namespace {
// Function-local, so the table exists on first use, even when a loader is registered during static
// initialisation.
std::map<std::type_index, AssetStore::Loader>& loaders() {
    static std::map<std::type_index, AssetStore::Loader> l;
    return l;
}
std::filesystem::path& mainRoot() {
    static std::filesystem::path root = "assets";
    return root;
}
} // namespace

AssetStore::AssetStore(std::filesystem::path root) : m_root(std::move(root)) {}
// Defined here because destroying the unique_ptr to Scene needs the full type, which the header
// only declares.
AssetStore::~AssetStore() = default;

AssetStore& AssetStore::main() {
    static AssetStore store(mainRoot());
    return store;
}

// Sets both copies of the root, since main() reads mainRoot() only when it is first built.
// Clearing the store also destroys its template objects, so pointers from loadTemplate end here.
void AssetStore::setMainRoot(std::filesystem::path root) {
    mainRoot() = root;
    main().m_root = std::move(root);
    main().clear();
}

std::optional<std::filesystem::path> AssetStore::resolve(const std::string& relative) const {
    std::filesystem::path rel(relative);
    // Asset paths come from data files: keep them inside the assets folder.
    if (relative.empty() || rel.is_absolute()) return std::nullopt;
    // Compares whole path parts: "a/../b" is refused although it would stay inside, while "a..b"
    // is allowed.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    return m_root / rel;
}

std::optional<std::string> AssetStore::readText(const std::string& relative, std::string& error) const {
    auto file = resolve(relative);
    if (!file) {
        error = "'" + relative + "' is not a path inside the assets folder";
        return std::nullopt;
    }
    std::string text, why;
    if (!readDataFile(file->string(), text, why)) {
        error = "cannot read '" + relative + "'" + (why == "not found" ? "" : ": " + why);
        return std::nullopt;
    }
    return text;
}

// load<T> casts the result without a check, so a loader must return assets of the type it is
// registered for. Registering a type again replaces its loader.
void AssetStore::registerLoader(std::type_index type, Loader loader) {
    loaders()[type] = std::move(loader);
}

std::shared_ptr<Asset> AssetStore::load(std::type_index type, const std::string& path, std::string& error) {
    if (auto it = m_assets.find({type, path}); it != m_assets.end()) return it->second;
    auto lit = loaders().find(type);
    if (lit == loaders().end()) {
        error = "no loader for assets of this kind ('" + path + "')";
        return nullptr;
    }
    std::string why;
    std::shared_ptr<Asset> asset = lit->second(*this, path, why);
    if (!asset) {
        error = "asset '" + path + "': " + why;
        return nullptr;
    }
    // A path set by the loader is kept, but the cache key below is the path asked for.
    if (asset->path().empty()) asset->setPath(path);
    m_assets[{type, path}] = asset;
    return asset;
}

// Replaces an entry of the same type and path; holders of the earlier asset keep it. `asset` must
// not be null.
void AssetStore::add(std::type_index type, const std::string& path, std::shared_ptr<Asset> asset) {
    asset->setPath(path);
    m_assets[{type, path}] = std::move(asset);
}

Scene& AssetStore::templateScene() {
    if (!m_templateScene) m_templateScene = std::make_unique<Scene>("Templates");
    return *m_templateScene;
}

namespace {
void markTemplateOriginal(GameObject& object) {
    object.setHideFlags(object.hideFlags() | HideFlags::TemplateOriginal);
    for (Transform* child : object.transform().children())
        markTemplateOriginal(child->gameObject());
}
} // namespace

// A null entry in m_templates means that template is still being built, so finding one here means
// it was reached from within itself.
GameObject* AssetStore::loadTemplate(const std::string& path, std::string& error) {
    if (auto it = m_templates.find(path); it != m_templates.end()) {
        if (!it->second) error = "template '" + path + "' contains itself";
        return it->second;
    }
    std::string why;
    auto text = readText(path, why);
    if (!text) {
        error = why;
        return nullptr;
    }
    if (m_templateNesting >= kMaxTemplateNesting) {
        error =
            "templates nested more than " + std::to_string(kMaxTemplateNesting) + " deep at '" + path + "'";
        return nullptr;
    }
    // Mark as loading first, so a template that names itself fails instead of recursing forever.
    m_templates[path] = nullptr;
    ++m_templateNesting;
    GameObject* top = buildTemplate(*this, "assets/" + path, *text, templateScene(), error);
    --m_templateNesting;
    if (!top) {
        // Removes the loading mark; otherwise later requests would report that the template
        // contains itself.
        m_templates.erase(path);
        return nullptr;
    }
    m_templates[path] = top;
    markTemplateOriginal(*top);
    return top;
}

// Matches the top object only: a child of a template gives an empty path.
std::string AssetStore::templatePath(const GameObject& top) const {
    for (auto& [path, obj] : m_templates)
        if (obj == &top) return path;
    return {};
}

// m_templates holds plain pointers into the template scene, so both go together. Assets still
// shared elsewhere live on.
void AssetStore::clear() {
    m_assets.clear();
    m_templates.clear();
    m_templateScene.reset();
}

} // namespace engine
