#pragma once
#include <vector>

namespace engine {
class PhysicsWorld;
}

namespace engine::detail {

/// Every PhysicsWorld alive, so that settings shared by all scenes reach each of them.
std::vector<PhysicsWorld*>& liveWorlds();

} // namespace engine::detail
