#pragma once
#include "engine/runtime/Behaviour.h"

namespace game {

/// A lift (tag "MovingPlatform"): once powered it shuttles for good between local heights 0 and 10,
/// upwards first, carrying the player and cubes that stand in its trigger volume.
class MovingPlatform : public engine::Behaviour {
    GW_REFLECT(MovingPlatform);

    /// Travel speed, m/s, and the upper local height, m.
    static constexpr float kSpeed = 1.0f;
    static constexpr float kTop = 10.0f;
    /// Gap a descending deck keeps above the player or a cube under it, m.
    static constexpr float kClearance = 0.05f;

    /// Mechanism id: receivers with this id power the platform.
    int id = 0;
    /// Powered; set by energy balls, never cleared.
    bool ison = false;

protected:
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    /// True when coming down `step` metres would put the deck into the player or a cube under it.
    bool blockedBelow(float step) const;

    /// Direction of travel: true up, false down.
    bool goingforward = true;
};

} // namespace game
