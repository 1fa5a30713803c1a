/*
 * Clamps pitch in its 0 to 360 form, where 290 means -70: 80 becomes 70, 280 becomes 290.
 */
#include "game/player/CameraUpright.h"

#include "engine/scene/Transform.h"

namespace game {

void FixCameraZAxis(engine::Transform& camera) {
    engine::Vector3 e = camera.eulerAngles();
    float p = e.x;
    if (p > 70.0f && p < 150.0f) p = 70.0f;
    if (p > 150.0f && p < 290.0f) p = 290.0f;
    camera.setEulerAngles({p, e.y, 0.0f});
}

} // namespace game
