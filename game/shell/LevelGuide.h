#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Text;
}
} // namespace engine

namespace game {

/// Tells a first-time player what a level wants: its name and goal for a few seconds at the start, and in
/// the first levels a short hint at the moment it matters (the first light wall in view, the first cube,
/// the first switch), each gone once done and none at all in a level already completed.
class LevelGuide : public engine::Behaviour {
    GW_REFLECT(LevelGuide);

    /// Hints in the order a player meets them.
    enum class Hint { Wall = 0, Cube = 1, Switch = 2 };
    static constexpr int kHintCount = 3;
    /// Levels that carry hints.
    static constexpr int kHintLevels = 3;
    /// How long the goal stays up after the level starts, s.
    static constexpr float kGoalSeconds = 7.0f;
    /// How far the player notices each kind of thing, m, and within what angle of the view, degrees.
    static constexpr float kWallReach = 30.0f;
    static constexpr float kCubeReach = 6.0f;
    static constexpr float kSwitchReach = 10.0f;
    static constexpr float kNoticeAngle = 35.0f;

    engine::Handle<engine::ui::Text> goaltext;
    engine::Handle<engine::ui::Text> hinttext;
    engine::Handle<engine::GameObject> goalpanel;
    engine::Handle<engine::GameObject> hintpanel;
    /// The hint on screen (-1: none), and the hints shown so far in this run, in order.
    int hint = -1;
    std::vector<int> hintsshown;

    /// What the hint says.
    static const char* hintText(Hint h);

protected:
    void start() override;
    void update() override;

private:
    bool noticed(Hint h) const;
    bool done(Hint h) const;
    void showHint(int h);

    int m_level = 0;
    bool m_hints = false;
    float m_goalLeft = 0.0f;
    bool m_done[kHintCount] = {};
};

} // namespace game
