#include "engine/runtime/Runtime.h"

#include "engine/core/Time.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>

namespace engine {

Runtime& Runtime::instance() {
    static Runtime runtime;
    return runtime;
}

void Runtime::reset() {
    m_accumulator = 0.0;
    m_lastFixedSteps = 0;
    Time::reset();
    DrawnPose::reset();
}

void Runtime::frame(float deltaSeconds) {
    float dt = std::clamp(deltaSeconds, 0.0f, Time::kMaxDeltaTime);
    SceneManager& scenes = SceneManager::instance();
    Time::beginFrame(dt);
    scenes.beginFrame();
    if (m_hooks.pollInput) m_hooks.pollInput();

    Scene* scene = scenes.activeScene();
    m_lastFixedSteps = 0;
    m_accumulator += dt;
    // A little slack so that frames of exactly 0.02 s run exactly one step despite float rounding.
    constexpr double kSlack = 1e-5;
    while (m_accumulator + kSlack >= Time::kFixedDeltaTime) {
        m_accumulator -= Time::kFixedDeltaTime;
        if (!scene) continue;
        DrawnPose::beginStep();
        Time::beginFixedStep();
        scene->runPendingStarts();
        scene->dispatch(Phase::FixedUpdate);
        scene->forEachSystem([](SceneSystem& s) { s.fixedStep(); });
        Time::endFixedStep();
        ++m_lastFixedSteps;
    }
    if (m_accumulator < 0.0) m_accumulator = 0.0;
    // Frames fall between steps: what moves by steps is drawn as far between its last two poses as the
    // frame's time has come.
    DrawnPose::setStepFraction(static_cast<float>(m_accumulator / Time::kFixedDeltaTime));

    if (scene) {
        // A scene's first frame may run no step: its components start before they take pointer events.
        scene->runPendingStarts();
        scene->forEachSystem([](SceneSystem& s) { s.interfaceEvents(); });
        scene->runPendingStarts();
        scene->dispatch(Phase::Update);
        scene->forEachSystem([](SceneSystem& s) { s.afterUpdate(); });
        // Objects made during update get their start now and join the after-frame pass.
        scene->runPendingStarts();
        scene->dispatch(Phase::LateUpdate);
        scene->forEachSystem([](SceneSystem& s) { s.lateFrame(); });

        if (m_hooks.beginDraw) m_hooks.beginDraw();
        scene->forEachSystem([](SceneSystem& s) { s.render(); });
        scene->dispatch(Phase::Gui);
        scene->forEachSystem([](SceneSystem& s) { s.drawInterface(); });
        if (m_hooks.endDraw) m_hooks.endDraw();

        scene->processDestroys(Time::time());
        scene->forEachSystem([](SceneSystem& s) { s.endFrame(); });
    }
    scenes.endFrame();
}

void Runtime::runFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count; ++i)
        frame(deltaSeconds);
}

} // namespace engine
