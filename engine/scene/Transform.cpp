/*
 * Keeps each object's pose as local values and derives the world pose from the parent chain on
 * demand. World setters convert their input to local values first, so the local pose is the one
 * source of truth. Every pose change ends in markWorldDirty, which flags the whole subtree, and
 * the next world read refreshes the cached matrix and rotation through updateWorld. Parent and
 * child links are plain pointers that must be changed on both sides together.
 */
#include "engine/scene/Transform.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace engine {
namespace {
// Shared by all transforms, so each change gets a number not used before. It is incremented before
// use, so the first one handed out is 2, above the initial version 1.
std::uint64_t g_poseCounter = 1;
// An axis scaled to zero gives 0 instead of infinity: (2, 0, 4) becomes (0.5, 0, 0.25). Inverse
// transforms then collapse that axis to 0 and stay finite.
Vector3 safeInverse(Vector3 s) {
    auto inv = [](float v) { return std::abs(v) < 1e-20f ? 0.0f : 1.0f / v; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}
} // namespace

GW_DEFINE_TYPE(Transform)

Transform::Transform() = default;
// Defined here because the header only forward-declares StepMotion, and unique_ptr needs the full
// type to delete it.
Transform::~Transform() = default;

// Values go in through the setters, so loading or copying a pose also marks the world pose dirty.
void Transform::reflect(TypeBuilder<Transform>& b) {
    // Local values first in the dump; world values are what the runner's dump lists per object anyway.
    b.property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
        .property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
        .property("localScale", &Transform::localScale, &Transform::setLocalScale)
        .property("position", &Transform::position, &Transform::setPosition)
        .property("eulerAngles", &Transform::eulerAngles, &Transform::setEulerAngles);
}

// Does not stop at children that are already dirty: their version must still change, or code
// comparing versions would miss a second move made before any read.
void Transform::markWorldDirty() {
    m_worldDirty = true;
    m_worldVersion = ++g_poseCounter;
    for (Transform* c : m_children)
        c->markWorldDirty();
}

// Const because it only fills the mutable cache. Asking the parent refreshes its ancestors first,
// so a clean transform has clean ancestors. The rotation is kept apart from the matrix, where
// scale is mixed into the axes.
void Transform::updateWorld() const {
    if (!m_worldDirty) return;
    Matrix4 local = math::trs(m_localPosition, m_localRotation, m_localScale);
    if (m_parent) {
        m_localToWorld = m_parent->localToWorldMatrix() * local;
        m_worldRotation = math::normalize(m_parent->rotation() * m_localRotation);
    } else {
        m_localToWorld = local;
        m_worldRotation = m_localRotation;
    }
    m_worldDirty = false;
}

const Matrix4& Transform::localToWorldMatrix() const {
    updateWorld();
    return m_localToWorld;
}

Matrix4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    // The fourth column of the matrix holds the translation.
    return Vector3(localToWorldMatrix()[3]);
}

Quaternion Transform::rotation() const {
    updateWorld();
    return m_worldRotation;
}

void Transform::setPosition(Vector3 p) {
    m_localPosition = m_parent ? m_parent->inverseTransformPoint(p) : p;
    markWorldDirty();
}

void Transform::setRotation(Quaternion r) {
    r = math::normalize(r);
    // World is parent * local, so local is the parent's inverse * world. With a parent turned 30
    // degrees about Y, a world turn of 90 about Y is stored as 60.
    m_localRotation = m_parent ? math::normalize(glm::inverse(m_parent->rotation()) * r) : r;
    markWorldDirty();
}

void Transform::setWorldPose(Vector3 p, Quaternion r) {
    r = math::normalize(r);
    if (m_parent) {
        m_localPosition = m_parent->inverseTransformPoint(p);
        m_localRotation = math::normalize(glm::inverse(m_parent->rotation()) * r);
    } else {
        m_localPosition = p;
        m_localRotation = r;
    }
    markWorldDirty();
}

Vector3 Transform::lossyScale() const {
    // Multiplies axis by axis: a parent scale of (2, 1, 1) and a local one of (3, 1, 1) give (6,
    // 1, 1).
    return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale;
}

void Transform::setLocalPosition(Vector3 p) {
    m_localPosition = p;
    markWorldDirty();
}

void Transform::setLocalRotation(Quaternion r) {
    m_localRotation = math::normalize(r);
    markWorldDirty();
}

void Transform::setLocalScale(Vector3 s) {
    m_localScale = s;
    markWorldDirty();
}

Vector3 Transform::transformPoint(Vector3 p) const {
    // A w of 1 brings in the translation; transformVector passes 0 to leave it out.
    return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

// Recursion brings the point into the parent's space first, then undoes translation, rotation and
// scale in that order. Under a root at x = 10 with scale 2, world x = 16 gives (16 - 10) / 2 = 3.
Vector3 Transform::inverseTransformPoint(Vector3 p) const {
    if (m_parent) p = m_parent->inverseTransformPoint(p);
    return safeInverse(m_localScale) * (glm::inverse(m_localRotation) * (p - m_localPosition));
}

Vector3 Transform::transformVector(Vector3 v) const {
    return Vector3(localToWorldMatrix() * Vector4(v, 0.0f));
}

Vector3 Transform::inverseTransformVector(Vector3 v) const {
    if (m_parent) v = m_parent->inverseTransformVector(v);
    return safeInverse(m_localScale) * (glm::inverse(m_localRotation) * v);
}

// Self turns the delta by rotation only, so a step of 1 moves one world unit even on an object
// with scale 2.
void Transform::translate(Vector3 delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(Vector3 e, Space space) {
    if (space == Space::Self)
        setLocalRotation(m_localRotation * math::euler(e));
    else
        setRotation(math::euler(e) * rotation());
}

void Transform::rotate(Vector3 axis, float degrees, Space space) {
    Quaternion r = math::angleAxis(degrees, axis);
    if (space == Space::Self)
        setLocalRotation(m_localRotation * r);
    else
        setRotation(r * rotation());
}

// The position swings about the point and the object turns by the same rotation. Half a turn about
// Y around the origin takes (1, 0, 0) to (-1, 0, 0).
void Transform::rotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion r = math::angleAxis(degrees, axis);
    setWorldPose(point + r * (position() - point), r * rotation());
}

void Transform::lookAt(Vector3 target, Vector3 worldUp) {
    Vector3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(d) < 1e-12f) return;
    setRotation(math::lookRotation(d, worldUp));
}

Transform* Transform::child(int index) const {
    GW_ASSERT(index >= 0 && index < childCount(), "Transform::child(): index out of range");
    return m_children[static_cast<size_t>(index)];
}

// Commits to the first match at each level without backtracking: if two children are named "a" and
// only the second has "b", "a/b" gives null. An empty path also gives null, while "a/" gives "a".
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Transform* next = nullptr;
        for (Transform* c : at->m_children)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return *t;
}

// A transform counts as a child of itself; setParent relies on this to refuse parenting under
// itself.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!m_parent) return 0;
    auto& sib = m_parent->m_children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // The index refers to the list without this transform: moving A to 1 in [A, B, C] leaves [B,
    // C], then gives [B, A, C]. Values out of range go to the nearest end.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

// Only cuts the links; marking the pose dirty and reporting a change of active state are left to
// the caller.
void Transform::detachFromParent() {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    m_parent = nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (parent && parent->isChildOf(*this)) {
        Log::error("Transform::setParent(): cannot parent '" + gameObject().name() +
                   "' under itself or a child");
        return;
    }
    // Active state and world pose must be read before the links change, since afterwards they
    // would follow the new parent.
    bool wasActive = gameObject().activeInHierarchy();
    Vector3 p = position();
    Quaternion r = rotation();
    Vector3 s = lossyScale();
    detachFromParent();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    // Without this the local values stay, so the object moves with its new parent's frame. For the
    // scale, a world value of 6 under a parent of 2 is stored as 3.
    if (worldPositionStays) {
        if (parent) {
            m_localPosition = parent->inverseTransformPoint(p);
            m_localRotation = math::normalize(glm::inverse(parent->rotation()) * r);
            m_localScale = s * safeInverse(parent->lossyScale());
        } else {
            m_localPosition = p;
            m_localRotation = r;
            m_localScale = s;
        }
    }
    markWorldDirty();
    // Comes last so that the object compares its earlier active state with the one under the new
    // parent.
    gameObject().hierarchyActiveMayHaveChanged(wasActive);
}

} // namespace engine
