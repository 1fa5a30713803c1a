#pragma once

namespace engine {
class Collider;
class Transform;
} // namespace engine

namespace game {

/// Platforms carry the player and cubes by parenting: a rider ("Player" or "Box") that enters the
/// platform's volume becomes its child, keeping its world pose, and is put back at the top level when it
/// leaves. Anything else is left alone.
void takeRider(engine::Transform& platform, engine::Collider& entering);
void dropRider(engine::Collider& leaving);

} // namespace game
