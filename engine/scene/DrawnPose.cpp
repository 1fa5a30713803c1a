/*
 * Works out the pose to draw from the motion a transform recorded in the current physics step. A
 * record counts only while its step number equals the shared counter and its end pose still
 * matches the transform, so beginStep() must come before the step's motions are recorded. The
 * local poses are blended by the shared fraction, and the world poses are built from them up the
 * parent chain.
 */
#include "engine/scene/DrawnPose.h"

#include "engine/scene/Transform.h"

#include <algorithm>
#include <memory>

namespace engine {

// The motion of `t` that blends this frame, or null.
const detail::StepMotion* DrawnPose::blending(const Transform& t) {
    const detail::StepMotion* m = t.m_stepMotion.get();
    if (!m || m->step != s_step) return nullptr;
    // Nothing to draw of a step that did not move it, nor of what code has set since.
    const bool moves = t.localPosition() == m->toPosition && m->fromPosition != m->toPosition;
    const bool turns = t.localRotation() == m->toRotation && m->fromRotation != m->toRotation;
    return moves || turns ? m : nullptr;
}

void DrawnPose::recordStepMotion(Transform& t, Vector3 fromLocalPosition, Quaternion fromLocalRotation,
                                 StepBlend blend) {
    // A new record has step 0 while the counter starts at 1, so it is never mistaken for a
    // continued motion.
    if (!t.m_stepMotion) t.m_stepMotion = std::make_unique<detail::StepMotion>();
    detail::StepMotion& m = *t.m_stepMotion;
    // A second move in the same step that starts where the first ended continues it.
    const bool continues =
        m.step == s_step && m.toPosition == fromLocalPosition && m.toRotation == fromLocalRotation;
    // Moves from 0 to 1 and then from 1 to 3 in one step are kept as a single motion from 0 to 3.
    if (!continues) {
        m.fromPosition = fromLocalPosition;
        m.fromRotation = fromLocalRotation;
    }
    m.toPosition = t.localPosition();
    m.toRotation = t.localRotation();
    m.step = s_step;
    m.blend = blend;
}

void DrawnPose::teleported(Transform& t, Vector3 oldLocalPosition, Quaternion oldLocalRotation,
                           Quaternion turn) {
    detail::StepMotion* m = t.m_stepMotion.get();
    // Only a motion of this step that ended exactly at the old pose is carried along.
    if (!m || m->step != s_step || m->toPosition != oldLocalPosition || m->toRotation != oldLocalRotation)
        return;
    const Quaternion ownTurn = math::normalize(t.localRotation() * glm::inverse(oldLocalRotation));
    // With no turn, a motion from 2 to 4 whose end jumps to 104 now starts at 102, so its length
    // is kept.
    m->fromPosition = t.localPosition() + turn * (m->fromPosition - oldLocalPosition);
    m->fromRotation = math::normalize(ownTurn * m->fromRotation);
    m->toPosition = t.localPosition();
    m->toRotation = t.localRotation();
}

void DrawnPose::clear(Transform& t) {
    t.m_stepMotion.reset();
}

Vector3 DrawnPose::localPosition(const Transform& t) {
    const Vector3 p = t.localPosition();
    const detail::StepMotion* m = blending(t);
    // Set by code since the step: drawn where it was put.
    if (!m || p != m->toPosition) return p;
    // For a motion from 2 to 4 at fraction 0.5, extrapolating gives 5 and interpolating gives 3.
    if (m->blend == StepBlend::Extrapolate)
        return m->toPosition + (m->toPosition - m->fromPosition) * s_fraction;
    return m->fromPosition + (m->toPosition - m->fromPosition) * s_fraction;
}

Quaternion DrawnPose::localRotation(const Transform& t) {
    const Quaternion r = t.localRotation();
    const detail::StepMotion* m = blending(t);
    if (!m || r != m->toRotation || m->fromRotation == m->toRotation) return r;
    if (m->blend == StepBlend::Extrapolate) {
        // The step's rotation as a turn of its own, of which the fraction is applied on top of the
        // end rotation.
        const Quaternion turn = math::normalize(m->toRotation * glm::inverse(m->fromRotation));
        return math::normalize(math::slerp(math::identity(), turn, s_fraction) * m->toRotation);
    }
    return math::slerp(m->fromRotation, m->toRotation, s_fraction);
}

bool DrawnPose::isBlended(const Transform& t) {
    // A still child of a moving parent is blended too.
    for (const Transform* a = &t; a; a = a->parent())
        if (blending(*a)) return true;
    return false;
}

Matrix4 DrawnPose::localToWorld(const Transform& t) {
    // With no blending in the chain, the transform's own matrix serves as it is.
    if (!isBlended(t)) return t.localToWorldMatrix();
    const Matrix4 local = math::trs(localPosition(t), localRotation(t), t.localScale());
    return t.parent() ? localToWorld(*t.parent()) * local : local;
}

Vector3 DrawnPose::position(const Transform& t) {
    if (!isBlended(t)) return t.position();
    return Vector3(localToWorld(t)[3]);
}

Quaternion DrawnPose::rotation(const Transform& t) {
    if (!isBlended(t)) return t.rotation();
    const Quaternion local = localRotation(t);
    return t.parent() ? math::normalize(rotation(*t.parent()) * local) : local;
}

void DrawnPose::beginStep() {
    ++s_step;
}

void DrawnPose::setStepFraction(float fraction) {
    s_fraction = std::clamp(fraction, 0.0f, 1.0f);
}

void DrawnPose::reset() {
    // Advancing the counter outdates every recorded motion without visiting the transforms.
    ++s_step;
    s_fraction = 1.0f;
}

} // namespace engine
