#pragma once
#include "app/Script.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Scene;
} // namespace engine

namespace app {

/// A seeded random player. Each frame it decides, from the open scene, what a restless player's fingers
/// do: walk with the joystick, look with drags, aim at placeable surfaces and cubes it sees and shoot both
/// portals or grab, drop, jump, now and then hold the keys instead, and rarely restart. What it decides
/// comes back as script actions (touches on the interface's elements, keys), so the runner feeds them
/// through the same input queue as a script or a phone, and a run can be kept as a script and replayed.
/// The same seed on the same scene gives the same actions.
class BotPlayer {
public:
    explicit BotPlayer(std::uint64_t seed);

    /// The actions to apply before frame `frame` runs.
    std::vector<ScriptAction> actions(long frame);

private:
    struct Finger {
        bool down = false;
        float x = 0.0f, y = 0.0f;
        long until = 0;             ///< frame at which it lifts
        float vx = 0.0f, vy = 0.0f; ///< px per frame of a wandering look drag
    };
    enum class AimKind { None, Portal1, Portal2, Grab, Walk };
    struct Aim {
        AimKind kind = AimKind::None;
        float tx = 0.0f, ty = 0.0f, tz = 0.0f; ///< world point aimed at
        long until = 0;
    };

    double uniform();                  ///< [0, 1)
    float between(float lo, float hi); ///< [lo, hi)
    bool chance(double perFrame);
    void pointer(int id, const char* phase, float x, float y);
    void key(const char* name, bool down);
    void liftEverything();

    void playLevel(engine::Scene& scene, engine::GameObject& canvas);
    void playMenu(engine::Scene& scene);
    void walk(engine::GameObject& canvas);
    void look(engine::GameObject& canvas);
    void buttons(engine::GameObject& canvas);
    void keys();
    void chooseAim();
    /// Taps the interface element at `path` below the canvas when it is on screen.
    void tap(engine::GameObject& canvas, const std::string& path);

    std::uint64_t m_state;
    long m_frame = 0;
    std::vector<ScriptAction> m_out;
    const engine::Scene* m_scene = nullptr;
    long m_sceneFrame = 0; ///< frames since the open scene changed
    Finger m_walk, m_look;
    long m_tapUntil = 0; ///< frame at which the tapping finger lifts
    float m_tapX = 0.0f, m_tapY = 0.0f;
    bool m_tapDown = false;
    std::string m_heldKey;
    long m_keyUntil = 0;
    Aim m_aim;
    long m_nextAim = 0;
    int m_lastPortal = 1;
    long m_walkAhead = 0; ///< walks straight ahead until this frame
};

} // namespace app
