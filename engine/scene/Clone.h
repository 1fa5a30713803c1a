#pragma once
#include "engine/core/Math.h"

#include <string>

namespace engine {

class GameObject;
class Scene;
class Transform;

/// Copies `original` with its whole hierarchy and every component's reflected fields into `into`.
/// References that point inside the copied hierarchy are remapped to the copies. The copy keeps the
/// original's world pose (under a parent: its local pose, relative to the parent) and active state; its name
/// is the original's plus "(Clone)" unless `name` is given. In a running scene, awake and onEnable run inside
/// this call.
GameObject& instantiate(const GameObject& original, Scene& into, Transform* parent = nullptr,
                        const std::string* name = nullptr);
/// Same, placed at a world position and rotation.
GameObject& instantiate(const GameObject& original, Scene& into, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

} // namespace engine
