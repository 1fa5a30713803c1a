#pragma once
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneSystem.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

/// The frame phases that call a component hook on every started, enabled, active component.
enum class Phase { FixedUpdate, Update, LateUpdate, Gui };

/// A set of objects that live and die together, with its per-scene systems. A running scene delivers
/// lifecycle callbacks; a scene that is not running (the asset store's, one being loaded) only holds.
class Scene {
public:
    explicit Scene(std::string name, std::string path = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    /// File it was loaded from, relative to the assets folder (empty if built in code).
    const std::string& path() const { return m_path; }
    /// Scene-wide settings from the file ("ambient", "skybox", ...), read by the systems that use them.
    const nlohmann::json& settings() const { return m_settings; }
    void setSettings(nlohmann::json settings) { m_settings = std::move(settings); }

    /// Creates an empty active object at the root (with just its Transform).
    GameObject& createObject(std::string name = "GameObject");

    /// Requests destruction of an object (with its children) or a component at the end of the frame,
    /// or `delaySeconds` later. The object keeps working until then.
    void destroy(Object& object, float delaySeconds = 0.0f);
    /// Destroys at once (disable and destroy callbacks run inside the call).
    void destroyImmediate(Object& object);
    /// Carries out the destructions that are due; the frame loop calls this at the end of the frame.
    void processDestroys(float now);

    /// Every object, children included, in creation order (destroyed ones are gone).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }
    std::vector<GameObject*> rootObjects() const;
    /// First active object with this name ("a/b" is a path from a root object). A name that several
    /// active objects share is warned about once (with their paths): which one is found is not the
    /// designer's choice.
    GameObject* find(std::string_view name) const;
    /// Warns once per name that `found` shares it with the other `alike` objects, naming their paths
    /// (for searches by name, which take the first).
    void warnSharedName(std::string_view name, const std::vector<const GameObject*>& alike) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    /// Object at a path of names from a root object ("Portals/Portal1"), active or not.
    GameObject* findByPath(std::string_view path) const;
    /// Path of names from the root, "/"-separated.
    static std::string pathOf(const GameObject& object);

    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : m_components)
            if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->gameObject().activeInHierarchy()))
                out.push_back(t);
        return out;
    }

    /// The scene's system of type T, made on first use: T(Scene&).
    template <class T>
    T& system() {
        if (T* s = findSystem<T>()) return *s;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        addSystem(typeid(T), std::move(owned));
        return ref;
    }
    template <class T>
    T* findSystem() const {
        for (const auto& e : m_systems)
            if (e.type == typeid(T)) return static_cast<T*>(e.system.get());
        return nullptr;
    }
    /// Calls `fn` on every system in ascending order (systems made during the walk join next time). The
    /// frame loop passes capture-free lambdas, so a walk allocates nothing.
    void forEachSystem(const std::function<void(SceneSystem&)>& fn);

    // Lifecycle, driven by the frame loop and the scene manager.
    bool isRunning() const { return m_running; }
    /// Starts delivering callbacks: awake then onEnable for every active component.
    void startRunning();
    /// Stops the scene: onDisable, then onDestroy, for every component that had them; the scene still
    /// exists (and can be searched) while they run. The destructor calls it if nobody did.
    void shutdown();
    /// Runs awake, then onEnable, on the active components of `root`'s subtree that have not had them.
    void activateSubtree(GameObject& root);
    /// Runs onDisable on the subtree's components that had onEnable.
    void deactivateSubtree(GameObject& root);
    /// Runs start on every enabled, active component that has not started.
    void runPendingStarts();
    /// Calls the phase's hook on every started, enabled, active component, in creation order.
    /// Components made during the walk are not called in it.
    void dispatch(Phase phase);
    /// All components, creation order (entries may be null during a frame).
    const std::vector<Component*>& components() const { return m_components; }

private:
    friend class GameObject;
    friend class Component;
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };
    struct PendingDestroy {
        Handle<Object> target;
        float due;
    };
    void addSystem(std::type_index type, std::unique_ptr<SceneSystem> system);
    void sortSystems();
    void registerComponent(Component& c);
    void componentEnabledChanged(Component& c);
    void teardown(Component& c);
    void collectSubtree(GameObject& root, std::vector<GameObject*>& out);
    void eraseObjects(const std::vector<GameObject*>& dead);
    void eraseComponent(Component& c);

    std::string m_name;
    std::string m_path;
    nlohmann::json m_settings = nlohmann::json::object();
    bool m_running = false;
    bool m_tearingDown = false;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<Component*> m_components;
    std::vector<Component*> m_pendingStart;
    std::vector<PendingDestroy> m_pendingDestroy;
    std::vector<SystemEntry> m_systems;
    /// The systems in ascending order(); walked by index.
    std::vector<SceneSystem*> m_ordered;
    int m_walking = 0;
    // Names already warned about as shared by several objects.
    mutable std::vector<std::string> m_sharedNamesWarned;
};

} // namespace engine
