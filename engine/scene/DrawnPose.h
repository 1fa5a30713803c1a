#pragma once
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class Transform;

/// How a pose moved by the physics step is drawn between two steps.
enum class StepBlend : std::uint8_t {
    Interpolate, ///< between the step's start and end poses, one step behind
    Extrapolate  ///< on from the end pose at the step's rate
};

namespace detail {
/// What a transform keeps of its motion in the last physics step.
struct StepMotion {
    Vector3 fromPosition{0.0f};
    Quaternion fromRotation = math::identity();
    Vector3 toPosition{0.0f};
    Quaternion toRotation = math::identity();
    std::uint64_t step = 0;
    StepBlend blend = StepBlend::Interpolate;
};
} // namespace detail

/// The poses that are drawn. Physics moves things in fixed steps while frames come at the display's rate;
/// drawing the pose of the last step makes motion judder, so whatever records its step motion here is
/// drawn between the last two step poses instead, at the point the frame has reached. Only drawing uses
/// these poses: game logic, queries and the dump keep the simulated pose. Code that sets a recorded
/// pose (a teleport) is drawn there at once, unless it carries the motion along with teleported().
class DrawnPose {
public:
    /// `t` moved in the current physics step from this local pose to the one it has now (several calls in
    /// one step add up).
    static void recordStepMotion(Transform& t, Vector3 fromLocalPosition, Quaternion fromLocalRotation,
                                 StepBlend blend = StepBlend::Interpolate);
    /// `t` was just moved by code from this local pose by a jump that turned its way by `turn` (through a
    /// portal, say): the motion recorded for this step goes along, its path turned by `turn` and its own
    /// turning kept, so that the drawn pose neither stalls nor jumps.
    static void teleported(Transform& t, Vector3 oldLocalPosition, Quaternion oldLocalRotation,
                           Quaternion turn);
    /// Forgets the step motion of `t`: it is drawn where it is.
    static void clear(Transform& t);

    /// The drawn local pose of `t`, and its drawn world pose (its ancestors' drawn poses included).
    static Vector3 localPosition(const Transform& t);
    static Quaternion localRotation(const Transform& t);
    static Matrix4 localToWorld(const Transform& t);
    static Vector3 position(const Transform& t);
    static Quaternion rotation(const Transform& t);
    /// True when `t` or one of its ancestors is drawn away from its simulated pose this frame.
    static bool isBlended(const Transform& t);

    // Written by the frame loop only.
    /// A physics step begins: motion recorded in earlier steps no longer blends.
    static void beginStep();
    /// How far the frame has come past the last step, in steps (0 to 1).
    static void setStepFraction(float fraction);
    static float stepFraction() { return s_fraction; }
    /// Back to drawing every simulated pose as it is (tests, a fresh run).
    static void reset();

private:
    static const detail::StepMotion* blending(const Transform& t);
    static inline std::uint64_t s_step = 1;
    static inline float s_fraction = 1.0f;
};

} // namespace engine
