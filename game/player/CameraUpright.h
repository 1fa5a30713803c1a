#pragma once

namespace engine {
class Transform;
}

namespace game {

/// Holds a camera upright: removes the roll and keeps the pitch within 70 degrees of the horizon.
void FixCameraZAxis(engine::Transform& camera);

} // namespace game
