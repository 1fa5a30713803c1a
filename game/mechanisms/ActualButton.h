#pragma once
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

namespace game {

/// The moving plate of a floor switch, a child of the base that carries the PressureButton. A cube
/// ("Box") entering the plate's trigger volume sinks the plate and opens every door with the switch's
/// id; a cube leaving raises it and closes them. Nothing else works a switch.
class ActualButton : public engine::Behaviour {
    GW_REFLECT(ActualButton);

    /// Local heights of the plate at rest, released and pressed, m.
    static constexpr float kReleasedY = 0.084f;
    static constexpr float kPressedY = 0.018f;

    /// Plate travel speed, m/s.
    float buttonspeed = 1.0f;

protected:
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    /// Sets every door with the switch's id to `open`, with the door's and the switch's sound.
    void drive(bool open);

    /// Direction of travel: true rises, false sinks.
    bool goingup = true;
    FaultLog m_faults;
};

} // namespace game
