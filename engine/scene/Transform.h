#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
struct StepMotion;
}

/// Which axes a translation or rotation is expressed in.
enum class Space { Self, World };

/// Position, rotation and scale of an object, and its place in the hierarchy. Every GameObject has
/// exactly one, made with it. Children are kept in order. world = parentWorld * local.
class Transform final : public Component {
    GW_REFLECT(Transform);
    Transform();
    ~Transform() override;

    // World pose.
    Vector3 position() const;
    void setPosition(Vector3 p);
    Quaternion rotation() const;
    void setRotation(Quaternion r);
    /// World Euler degrees (each read back in [0, 360)).
    Vector3 eulerAngles() const { return math::toEuler(rotation()); }
    void setEulerAngles(Vector3 e) { setRotation(math::euler(e)); }
    /// Sets world position and rotation at once (one change for systems watching the pose).
    void setWorldPose(Vector3 p, Quaternion r);
    /// Approximate world scale (product of local scales; exact without rotated non-uniform parents).
    Vector3 lossyScale() const;

    // Local pose, relative to the parent.
    Vector3 localPosition() const { return m_localPosition; }
    void setLocalPosition(Vector3 p);
    Quaternion localRotation() const { return m_localRotation; }
    void setLocalRotation(Quaternion r);
    Vector3 localEulerAngles() const { return math::toEuler(m_localRotation); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(math::euler(e)); }
    Vector3 localScale() const { return m_localScale; }
    void setLocalScale(Vector3 s);

    /// World axes of this object.
    Vector3 forward() const { return rotation() * math::kForward; }
    Vector3 right() const { return rotation() * math::kRight; }
    Vector3 up() const { return rotation() * math::kUp; }
    /// Turns the object so its +Z points along `direction` (look rotation with world up).
    void setForward(Vector3 direction) { setRotation(math::lookRotation(direction)); }
    void setUp(Vector3 direction) { setRotation(math::fromToRotation(math::kUp, direction)); }
    void setRight(Vector3 direction) { setRotation(math::fromToRotation(math::kRight, direction)); }

    const Matrix4& localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;

    /// Local point -> world point (position, rotation and scale of the whole chain).
    Vector3 transformPoint(Vector3 p) const;
    /// World point -> local point: S^-1 R^-1 (p - T) per level, from the root down.
    Vector3 inverseTransformPoint(Vector3 p) const;
    /// Directions: rotation only.
    Vector3 transformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 inverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }
    /// Vectors: rotation and scale, no position.
    Vector3 transformVector(Vector3 v) const;
    Vector3 inverseTransformVector(Vector3 v) const;

    void translate(Vector3 delta, Space space = Space::Self);
    /// Rotates by Euler degrees: Self gives local = local * euler, World gives world = euler * world.
    void rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void rotateAround(Vector3 point, Vector3 axis, float degrees);
    /// Points +Z at `target`, keeping +Y as near `worldUp` as possible.
    void lookAt(Vector3 target, Vector3 worldUp = math::kUp);

    // Hierarchy.
    Transform* parent() const { return m_parent; }
    /// Re-parents; with worldPositionStays the world pose (and roughly the scale) is kept.
    /// Parenting under itself or a descendant is refused with a log line.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* child(int index) const;
    /// Direct child with this name (first in order); "a/b" walks down. Inactive children count.
    Transform* find(std::string_view nameOrPath) const;
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);

    /// Changes whenever the world pose changes (own set or any ancestor's). Never 0.
    std::uint64_t worldVersion() const { return m_worldVersion; }

private:
    void markWorldDirty();
    void updateWorld() const;
    void detachFromParent();
    friend class GameObject;
    friend class Scene;
    friend class DrawnPose;

    Vector3 m_localPosition{0.0f};
    Quaternion m_localRotation = math::identity();
    Vector3 m_localScale{1.0f};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;

    std::uint64_t m_worldVersion = 1;
    mutable bool m_worldDirty = true;
    mutable Matrix4 m_localToWorld{1.0f};
    mutable Quaternion m_worldRotation = math::identity();
    /// The last physics step's motion, for drawing between steps (DrawnPose); null until one is recorded.
    std::unique_ptr<detail::StepMotion> m_stepMotion;
};

} // namespace engine
