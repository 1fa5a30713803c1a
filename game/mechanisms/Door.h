#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"
#include "game/mechanisms/FaultLog.h"

namespace engine {
class AudioSource;
class Transform;
} // namespace engine

namespace game {

/// A door (tag "Door") driving three parts that sit unrotated below it: a lifting part that rises to
/// open and two panels that slide apart. Every frame the parts travel towards the target `opening` and
/// are clamped there; a change of target reverses them from wherever they are.
class Door : public engine::Behaviour {
    GW_REFLECT(Door);

    /// Travel speed of all three parts, m/s.
    static constexpr float kSpeed = 5.0f;
    /// Local limits: panels slide to -3 and +3 on x, the lifting part rests at 1.21 and rises to 5.2 on y.
    static constexpr float kPanelOpenX = 3.0f;
    static constexpr float kLiftClosedY = 1.21f;
    static constexpr float kLiftOpenY = 5.2f;

    /// Mechanism id: switches with this id open and close the door.
    int id = 0;
    /// Target state, written by switches: true open, false closed.
    bool opening = false;
    /// The lifting part and the left and right panels.
    engine::Handle<engine::Transform> door;
    engine::Handle<engine::Transform> doorleft;
    engine::Handle<engine::Transform> doorright;
    /// The door's sound emitter, with its clip.
    engine::Handle<engine::AudioSource> audiosource;

    /// Plays the door's clip again from its beginning.
    void PlayDoorAudio();

protected:
    void start() override;
    void update() override;

private:
    FaultLog m_faults;
};

} // namespace game
