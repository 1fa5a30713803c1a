#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/TypeInfo.h"

#include <string>

namespace engine {

class GameObject;
class Transform;
class Scene;
class TypeInfo;
// Defined by the physics module; only references cross this header.
class Collider;
struct Collision;
struct ControllerColliderHit;

/// A piece of behaviour or data on a GameObject. Owned by its object; reach it across frames through a
/// Handle. The engine calls the protected hooks at the moments of the frame (see the design notes);
/// override the ones you need.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    /// The object's name (components share their object's name).
    const std::string& name() const;

    /// Enabled flag of this component; a disabled component gets no update calls and no onEnable.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// Enabled, and its object is active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// The reflected type of this component (set by the factory that made it).
    const TypeInfo& type() const { return *m_type; }

    // Lifecycle state, read by the dispatcher.
    bool awoken() const { return m_awoken; }
    bool started() const { return m_started; }
    bool isDestroying() const { return m_destroying; }

    // Trigger and collision callbacks; the physics module calls these after each physics step.
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onTriggerStay(Collider& other) { (void)other; }
    virtual void onTriggerExit(Collider& other) { (void)other; }
    virtual void onCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void onControllerColliderHit(const ControllerColliderHit& hit) { (void)hit; }

protected:
    Component() = default;

    /// Once, when the object is first active (even if this component is disabled).
    virtual void awake() {}
    /// Each time it becomes enabled and active.
    virtual void onEnable() {}
    /// Once, before the first update or fixed update, while enabled.
    virtual void start() {}
    /// Every physics step (Time::deltaTime() reads the step time).
    virtual void fixedUpdate() {}
    /// Every frame.
    virtual void update() {}
    /// Every frame after every update: cameras have their final pose.
    virtual void lateUpdate() {}
    /// Immediate-mode interface drawing; may run more than once a frame.
    virtual void onGUI() {}
    virtual void onDisable() {}
    /// When the component or its object is destroyed (only if it was awoken).
    virtual void onDestroy() {}
    /// Engine-internal: its object left the active hierarchy (Behaviour stops its routines here).
    virtual void objectDeactivated() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Lifecycle;
    GameObject* m_gameObject = nullptr;
    const TypeInfo* m_type = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enableDelivered = false;
    bool m_started = false;
    bool m_destroying = false;
};

} // namespace engine
