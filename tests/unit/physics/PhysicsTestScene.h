/*
 * Fills shape, pose, collider and body descriptors from a few arguments, so a test can set up a
 * PhysicsScene in a line or two. The shape and pose helpers feed the add helpers, which hand the
 * finished descriptor to the scene and return the ids that tests later compare with hits and
 * events. The TriggerEvent operators let gtest compare whole event lists and print them on
 * failure.
 */
#pragma once
// Small builders for physics tests that drive detail::PhysicsScene directly.
#include "engine/physics/detail/PhysicsScene.h"

#include <gtest/gtest.h>

#include <ostream>

namespace engine::detail {

inline std::ostream& operator<<(std::ostream& os, const TriggerEvent& e) {
    const char* phase =
        e.phase == TriggerPhase::Enter ? "enter" : (e.phase == TriggerPhase::Stay ? "stay" : "exit");
    return os << phase << "(" << e.a << "," << e.b << ")";
}
// The order of a and b counts: (1,2) and (2,1) in the same phase are unequal, so an expected event
// must name its pair the way the scene reports it.
inline bool operator==(const TriggerEvent& x, const TriggerEvent& y) {
    return x.phase == y.phase && x.a == y.a && x.b == y.b;
}

inline ShapeDesc box(Vector3 half) {
    ShapeDesc s;
    s.kind = ShapeKind::Box;
    s.halfExtents = half;
    return s;
}
inline ShapeDesc sphere(float r) {
    ShapeDesc s;
    s.kind = ShapeKind::Sphere;
    s.radius = r;
    return s;
}

inline PhysicsPose at(Vector3 p, Quaternion q = Quaternion(1, 0, 0, 0)) {
    return {p, q};
}

/// A static collider.
inline PhysicsId addStatic(PhysicsScene& s, ShapeDesc shape, Vector3 pos, int layer = 0, bool trigger = false,
                           Quaternion rot = Quaternion(1, 0, 0, 0)) {
    ColliderDesc c;
    c.shape = shape;
    c.pose = at(pos, rot);
    c.layer = layer;
    c.isTrigger = trigger;
    return s.addCollider(c);
}

/// A 20 m square floor whose top is at y = 0.
inline PhysicsId addFloor(PhysicsScene& s, int layer = 0) {
    return addStatic(s, box({10, 0.5f, 10}), {0, -0.5f, 0}, layer);
}

struct BodyRef {
    PhysicsId body = kNoId;
    PhysicsId collider = kNoId;
};

/// A body with one collider at its origin.
inline BodyRef addBody(PhysicsScene& s, ShapeDesc shape, Vector3 pos, BodyMotion motion = BodyMotion::Dynamic,
                       int layer = 0, bool trigger = false) {
    BodyDesc b;
    b.motion = motion;
    b.pose = at(pos);
    b.layer = layer;
    BodyRef out;
    // The body goes in first, because the collider descriptor needs its id.
    out.body = s.addBody(b);
    ColliderDesc c;
    c.shape = shape;
    c.body = out.body;
    c.layer = layer;
    c.isTrigger = trigger;
    out.collider = s.addCollider(c);
    return out;
}

// At the default dt, 50 steps make one second of simulated time.
inline void run(PhysicsScene& s, int steps, float dt = 0.02f) {
    for (int i = 0; i < steps; ++i)
        s.step(dt);
}

// Measures the distance between the two points, not each axis: being off by 1e-3 on two axes is
// about 1.4e-3 and fails an eps of 1e-3.
inline ::testing::AssertionResult near(Vector3 actual, Vector3 expected, float eps) {
    if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << math::toString(actual) << ", expected "
                                         << math::toString(expected) << " within " << eps;
}

} // namespace engine::detail
