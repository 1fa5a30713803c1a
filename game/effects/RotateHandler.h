#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"

namespace game {

/// Spins its object at a constant rate, optionally from a random start angle on each axis.
class RotateHandler : public engine::Behaviour {
    GW_REFLECT(RotateHandler);

    /// Degrees per second about x, y and z.
    engine::Vector3 rotation{0.0f};
    /// Turn about the world axes instead of the object's own.
    bool isglobal = false;
    /// Start from a random whole angle (0 to 359 degrees) about that axis.
    bool randomx = false;
    bool randomy = false;
    bool randomz = false;

protected:
    void start() override;
    void update() override;
};

} // namespace game
