/*
 * Builds a scene object around its Transform, owns its components and reports activation changes
 * to the Scene. A component is created from its TypeInfo, told its owner and type, stored, and
 * then registered with the Scene, which runs its callbacks. Active state is worked out by walking
 * up the parents, so a change compares the result from before with the one after.
 */
#include "engine/scene/GameObject.h"

#include "engine/core/Assert.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : m_name(std::move(name)), m_scene(&scene) {
    // Wired by hand because addComponent() refuses a Transform; Scene::createObject() lists it
    // with the scene.
    auto t = std::unique_ptr<Transform>(new Transform());
    t->m_gameObject = this;
    t->m_type = &typeOf<Transform>();
    m_transform = t.get();
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    GW_ASSERT(layer >= 0 && layer < 32, "GameObject::setLayer(): layer must be 0 to 31");
    m_layer = layer;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = m_transform; t; t = t->parent())
        if (!t->gameObject().m_activeSelf) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    bool was = activeInHierarchy();
    m_activeSelf = active;
    hierarchyActiveMayHaveChanged(was);
}

// Under an inactive parent both results are false, so switching the object on runs no callbacks.
void GameObject::hierarchyActiveMayHaveChanged(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive) return;
    if (now)
        m_scene->activateSubtree(*this);
    else
        m_scene->deactivateSubtree(*this);
}

Component* GameObject::addComponent(const TypeInfo& type) {
    GW_ASSERT(type.canCreate(), "GameObject::addComponent(): type '" + type.name() + "' cannot be created");
    GW_ASSERT(&type != &typeOf<Transform>(),
              "GameObject::addComponent(): an object has exactly one Transform");
    std::unique_ptr<Component> c = type.create();
    c->m_gameObject = this;
    c->m_type = &type;
    Component* raw = c.get();
    // Stored before registering, since awake() may run inside registerComponent() and look its
    // siblings or itself up.
    m_components.push_back(std::move(c));
    m_scene->registerComponent(*raw);
    return raw;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (const auto& c : m_components)
        if (c->type().isA(type) && !c->isDestroying()) return c.get();
    return nullptr;
}

} // namespace engine
