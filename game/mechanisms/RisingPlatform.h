#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"

namespace game {

/// A platform (tag "RisingPlatform") that, each time it is activated, travels along its own forward axis
/// at 1 m/s until it is 5 m ahead of where it started, and stays there. Runs are not guarded: a second
/// run while one is under way only hurries it on. Carries the player and cubes like a moving platform.
class RisingPlatform : public engine::Behaviour {
    GW_REFLECT(RisingPlatform);

    /// Distance travelled, m, and speed of one run, m/s.
    static constexpr float kRise = 5.0f;
    static constexpr float kSpeed = 1.0f;

    /// Mechanism id: receivers with this id activate the platform.
    int id = 0;

    /// Starts a new run of RiseAndShine.
    void Activate();
    /// One run: moves on every frame until the target, then sets it exactly.
    engine::Routine RiseAndShine();

protected:
    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    /// Local position at level start.
    engine::Vector3 startpos{0.0f};
};

} // namespace game
