#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/TypeInfo.h"
#include "engine/ui/AnimationCurve.h"

namespace engine {
class Transform;
}

namespace game {

/// Curve-driven camera bob while walking: x and y follow the bob curve along two cycle positions.
struct CurveControlledBob {
    GW_REFLECT(CurveControlledBob);

    float HorizontalBobRange = 0.33f;
    float VerticalBobRange = 0.33f;
    engine::ui::AnimationCurve Bobcurve = defaultCurve();
    float VerticaltoHorizontalRatio = 1.0f;

    /// Bob origin = the camera's local position; base interval = `bobBaseInterval`.
    void Setup(engine::Transform& camera, float bobBaseInterval);
    /// The camera's next local position for a bob speed (units per second); advances the cycles by the
    /// physics step. The result's z is 0.
    engine::Vector3 DoHeadBob(float speed);

    static engine::ui::AnimationCurve defaultCurve();

private:
    float m_CyclePositionX = 0.0f;
    float m_CyclePositionY = 0.0f;
    float m_BobBaseInterval = 0.0f;
    engine::Vector3 m_OriginalCameraPosition{0.0f};
    float m_Time = 0.0f;
};

/// The timed dip of the camera after landing.
struct LerpControlledBob {
    GW_REFLECT(LerpControlledBob);

    float BobDuration = 0.0f; ///< s for the way down, and again for the way back
    float BobAmount = 0.0f;   ///< m at the lowest point

    /// The current downward offset, m.
    float Offset() const { return m_Offset; }
    /// The dip as a routine: run it on the owning component with startRoutine.
    engine::Routine DoBobCycle();

private:
    float m_Offset = 0.0f;
};

} // namespace game
