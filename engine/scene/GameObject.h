#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeInfo.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class TypeInfo;

/// A scene object: name, tag, layer, activation, hide flags, a Transform and its components.
/// Owned by its Scene; reach it across frames through a Handle.
class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return m_tag == tag; }
    /// Physics and camera layer, 0 to 31.
    int layer() const { return m_layer; }
    void setLayer(int layer);
    HideFlags hideFlags() const { return m_hideFlags; }
    void setHideFlags(HideFlags flags) { m_hideFlags = flags; }

    bool activeSelf() const { return m_activeSelf; }
    /// Active itself and every ancestor active.
    bool activeInHierarchy() const;
    /// Activation runs awake/onEnable or onDisable on the subtree's components as it changes.
    void setActive(bool active);

    Transform& transform() const { return *m_transform; }
    Scene& scene() const { return *m_scene; }
    /// Set once destroy has been requested for this object (it still works until it is destroyed).
    bool isDestroying() const { return m_destroying; }

    /// Adds a component; in a running scene its awake/onEnable run inside this call when active.
    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(typeOf<T>()));
    }
    Component* addComponent(const TypeInfo& type);

    /// First component of type T (or derived from it), or nullptr. T may be an interface that components
    /// implement besides their component base.
    template <class T>
    T* getComponent() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroying()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroying()) out.push_back(t);
        return out;
    }
    /// Searches this object, then its children depth-first; inactive ones only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* c : m_transform->children())
            if (T* t = c->gameObject().template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(out, includeInactive);
        return out;
    }
    /// Searches this object, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (Transform* t = m_transform; t; t = t->parent())
            if (T* c = t->gameObject().template getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    Component* getComponent(const TypeInfo& type) const;

private:
    friend class Scene;
    friend class Transform;
    GameObject(Scene& scene, std::string name);
    void hierarchyActiveMayHaveChanged(bool wasActive);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : getComponents<T>())
            out.push_back(t);
        for (Transform* c : m_transform->children())
            c->gameObject().template collectInChildren<T>(out, includeInactive);
    }

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_destroying = false;
    HideFlags m_hideFlags = HideFlags::None;
    Scene* m_scene;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
};

} // namespace engine
