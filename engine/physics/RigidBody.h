#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

namespace engine {

class PhysicsWorld;

namespace detail {
struct BodySlot;
}

/// How addForce and its kin change a body's motion.
enum class ForceMode {
    Force = 0,         ///< N, over the next step: dv = F * dt / m
    Acceleration = 5,  ///< m/s^2, over the next step: dv = a * dt
    Impulse = 1,       ///< N*s, at once: dv = J / m
    VelocityChange = 2 ///< m/s, at once: dv = v
};

/// Swept collision tests against tunnelling. Every mode but Discrete sweeps the body each step.
enum class CollisionDetectionMode {
    Discrete = 0,
    Continuous = 1,
    ContinuousDynamic = 2,
    ContinuousSpeculative = 3
};

/// Kept for scene files: poses are never smoothed between steps, whatever is chosen.
enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };

/// Axes frozen in world space; combine with |.
enum class RigidbodyConstraints {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool any(RigidbodyConstraints a, RigidbodyConstraints bits) {
    return (static_cast<int>(a) & static_cast<int>(bits)) != 0;
}

/// Puts its object under the physics simulation. Colliders on the object and on its children (down to the
/// next RigidBody) make up its shape. The simulation writes the object's world pose after each step; moving
/// the transform from code teleports a dynamic body and drives a kinematic one. The body's frame and centre
/// of mass are the object's origin. Fields take effect at the next step.
class RigidBody final : public Component {
    GW_REFLECT(RigidBody);

    float mass = 1.0f;         ///< kg
    float drag = 0.0f;         ///< 1/s: velocity is scaled by max(0, 1 - drag * dt) each step
    float angularDrag = 0.05f; ///< 1/s, likewise for the spin
    bool useGravity = true;
    /// Moved only by its transform; ignores forces and contacts but pushes dynamic bodies.
    bool isKinematic = false;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    /// World velocity, m/s. Setting it replaces it at once.
    Vector3 velocity() const;
    void setVelocity(Vector3 v);
    /// World spin, rad/s.
    Vector3 angularVelocity() const;
    void setAngularVelocity(Vector3 w);

    void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// A force in the object's own axes.
    void addRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// A force at a world point, which also spins the body about its origin.
    void addForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    /// Makes the body simulate again / rest until something wakes it.
    void wakeUp();
    void sleep();
    bool isSleeping() const;

    /// World position of the body (its object's).
    Vector3 position() const;
    Quaternion rotation() const;
    /// Moves the body's object (a kinematic body carries what it touches there).
    void movePosition(Vector3 position);
    void moveRotation(Quaternion rotation);

    ~RigidBody() override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_world = nullptr;
    detail::BodySlot* m_slot = nullptr;
    // Velocities given before the body joins a world.
    Vector3 m_pendingVelocity{0.0f};
    Vector3 m_pendingAngularVelocity{0.0f};
};

} // namespace engine
