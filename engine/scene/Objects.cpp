/*
 * Forwards game code's calls to the right Scene. Searches and new objects use the open scene,
 * destruction uses the scene that owns the target, and a copy goes to its parent's scene when a
 * parent is given.
 */
#include "engine/scene/Objects.h"

#include "engine/core/Assert.h"

namespace engine {

Scene& activeScene() {
    Scene* s = SceneManager::instance().activeScene();
    GW_ASSERT(s, "activeScene(): no scene is open");
    return *s;
}

GameObject* find(std::string_view name) {
    return activeScene().find(name);
}
GameObject* findWithTag(std::string_view tag) {
    return activeScene().findWithTag(tag);
}
std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) {
    return activeScene().findGameObjectsWithTag(tag);
}

namespace {
// A component is traced to its scene through its GameObject; any other kind of Object fails the
// assertion.
Scene& sceneOf(Object& o) {
    if (auto* g = dynamic_cast<GameObject*>(&o)) return g->scene();
    auto* c = dynamic_cast<Component*>(&o);
    GW_ASSERT(c, "destroy(): not a scene object or component");
    return c->gameObject().scene();
}
} // namespace

void destroy(Object& object, float delaySeconds) {
    sceneOf(object).destroy(object, delaySeconds);
}
void destroyImmediate(Object& object) {
    sceneOf(object).destroyImmediate(object);
}

GameObject& instantiate(const GameObject& original, Transform* parent) {
    // With a parent given, activeScene() is not called, so this works even when no scene is open.
    return instantiate(original, parent ? parent->gameObject().scene() : activeScene(), parent);
}

GameObject& instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return instantiate(original, parent ? parent->gameObject().scene() : activeScene(), position, rotation,
                       parent);
}

GameObject& createObject(std::string name) {
    return activeScene().createObject(std::move(name));
}

} // namespace engine
