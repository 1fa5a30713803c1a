#pragma once

namespace engine {

/// Frame and physics-step clock, written by the frame loop and read by components. Units: seconds.
class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr float kMaxDeltaTime = 0.33333334f;

    /// Duration of this frame; inside a physics step, the step time.
    static float deltaTime() { return s_inFixedStep ? kFixedDeltaTime : s_deltaTime; }
    static float fixedDeltaTime() { return kFixedDeltaTime; }
    /// Time at the start of this frame (in a step: of this step), since the run began.
    static float time() { return s_inFixedStep ? s_fixedTime : s_time; }
    static float realtimeSinceStartup() { return s_time; }
    /// Frames begun since the run began.
    static long frameCount() { return s_frameCount; }
    static bool inFixedStep() { return s_inFixedStep; }

    // Written by the frame loop only.
    static void beginFrame(float dt);
    static void beginFixedStep();
    static void endFixedStep();
    static void reset();

private:
    static inline float s_deltaTime = 0.0f;
    static inline float s_time = 0.0f;
    static inline float s_fixedTime = 0.0f;
    static inline long s_frameCount = 0;
    static inline bool s_inFixedStep = false;
};

} // namespace engine
