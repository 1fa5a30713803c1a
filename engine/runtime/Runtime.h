#pragma once
#include <functional>

namespace engine {

class Scene;

/// The frame loop (one per process). Each frame: input, fixed steps (each: fixed updates, then every
/// scene system's step: physics with its callbacks, then routines waiting for the step), interface
/// events, updates with routines and repeating calls, the after-frame pass, drawing, deferred
/// destructions, then a pending scene switch.
class Runtime {
public:
    /// Platform hooks; each may be empty (headless runs without drawing, tests without input).
    struct Hooks {
        /// Turns platform events into this frame's input state.
        std::function<void()> pollInput;
        /// Before the scene draws (bind the screen) and after (present).
        std::function<void()> beginDraw;
        std::function<void()> endDraw;
    };

    static Runtime& instance();

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    /// Runs one frame of `deltaSeconds` (clamped to 0.333 s).
    void frame(float deltaSeconds);
    /// Runs `count` frames of `deltaSeconds` each (tests).
    void runFrames(int count, float deltaSeconds);
    /// Forgets the fixed-step remainder and the clock (tests start from zero).
    void reset();
    /// Fixed steps run in the last frame.
    int lastFixedSteps() const { return m_lastFixedSteps; }

private:
    Hooks m_hooks;
    double m_accumulator = 0.0;
    int m_lastFixedSteps = 0;
};

} // namespace engine
