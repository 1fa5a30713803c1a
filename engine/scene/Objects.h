#pragma once
// Conveniences over the open scene, for game code.
#include "engine/scene/Clone.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <string_view>
#include <vector>

namespace engine {

/// The open scene; asserts when there is none.
Scene& activeScene();

/// First active object with this name in the open scene, or null.
GameObject* find(std::string_view name);
GameObject* findWithTag(std::string_view tag);
std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);
template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    return activeScene().findObjectsOfType<T>(includeInactive);
}
template <class T>
T* findObjectOfType(bool includeInactive = false) {
    auto all = findObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

/// Destroys an object or component at the end of the frame, or `delaySeconds` later.
void destroy(Object& object, float delaySeconds = 0.0f);
void destroyImmediate(Object& object);

/// Copies into the open scene (see Clone.h).
GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject& instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
/// A new empty object in the open scene.
GameObject& createObject(std::string name = "GameObject");

} // namespace engine
