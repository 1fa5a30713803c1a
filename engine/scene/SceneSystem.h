#pragma once

namespace engine {

class Scene;

/// A per-scene service (physics world, renderer, interface router, routine scheduler). Made on first use
/// with `scene.system<T>()`, destroyed with the scene after its objects. The frame loop calls each hook
/// on every system of the active scene in ascending `order()`.
class SceneSystem {
public:
    explicit SceneSystem(Scene& scene) : m_scene(scene) {}
    virtual ~SceneSystem() = default;
    SceneSystem(const SceneSystem&) = delete;
    SceneSystem& operator=(const SceneSystem&) = delete;

    Scene& scene() const { return m_scene; }

    /// Lower runs first in every phase. Physics uses 100; the routine scheduler 1000 (after physics, so
    /// routines waiting for the next step see its callbacks done).
    virtual int order() const { return 0; }

    /// Once per fixed step, after every component's fixedUpdate.
    virtual void fixedStep() {}
    /// Once per frame after the fixed steps: pointer, button, toggle and slider events.
    virtual void interfaceEvents() {}
    /// After every component's update.
    virtual void afterUpdate() {}
    /// After every component's lateUpdate.
    virtual void lateFrame() {}
    /// Drawing: cameras into the screen.
    virtual void render() {}
    /// Drawing: the interface and immediate-mode labels, after render().
    virtual void drawInterface() {}
    /// Last thing in the frame, after deferred destructions.
    virtual void endFrame() {}

private:
    Scene& m_scene;
};

} // namespace engine
