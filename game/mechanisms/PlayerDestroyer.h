#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

#include <vector>

namespace game {

/// The fall-out volume: a player entering it is put back where the level started, on layer 0 (it may
/// have been straddling a portal on a crossing layer). Nothing else is reset.
///
/// It also keeps the level's cubes fetchable: a cube ("Box") that falls in, or that leaves the box around
/// the level's fixed geometry, comes back where the level placed it, or, for a cube the dispenser made,
/// is removed and the dispenser asked for a cycle. A cube the player holds is left alone.
class PlayerDestroyer : public engine::Behaviour {
    GW_REFLECT(PlayerDestroyer);

    /// Room kept around the level's fixed geometry before a cube counts as gone, m.
    static constexpr float kBoundsMargin = 2.0f;
    /// Layer of a loose cube.
    static constexpr int kCubeLayer = 13;

protected:
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    struct Home {
        int id = 0;
        engine::Vector3 position{0.0f};
        engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    /// Puts a lost cube back at its home, or has the dispenser replace it.
    void returnCube(engine::GameObject& cube);
    bool held(const engine::GameObject& cube) const;

    FaultLog m_faults;
    std::vector<Home> m_homes;   ///< Cubes the level placed, where it placed them.
    engine::Vector3 m_min{0.0f}; ///< The level's fixed geometry, grown by kBoundsMargin.
    engine::Vector3 m_max{0.0f};
    bool m_bounded = false;
};

} // namespace game
