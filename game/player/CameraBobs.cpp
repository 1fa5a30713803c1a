/*
 * Computes two camera offsets for a walking player: a looping bob read from a curve, and a one-off
 * dip that a coroutine plays over time. The bob needs Setup before its first use, because that
 * stores the origin, the interval it divides by and the curve's period. The dip shares its
 * progress with the owner through Offset().
 */
#include "game/player/CameraBobs.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(CurveControlledBob)
void CurveControlledBob::reflect(engine::TypeBuilder<CurveControlledBob>& b) {
    b.field("HorizontalBobRange", &CurveControlledBob::HorizontalBobRange)
        .field("VerticalBobRange", &CurveControlledBob::VerticalBobRange)
        .field("Bobcurve", &CurveControlledBob::Bobcurve)
        .field("VerticaltoHorizontalRatio", &CurveControlledBob::VerticaltoHorizontalRatio);
}

engine::ui::AnimationCurve CurveControlledBob::defaultCurve() {
    engine::ui::AnimationCurve c;
    // One full wave with a period of 2. Both ends are 0, so wrapping round causes no jump.
    c.keys = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, -1.0f}, {2.0f, 0.0f}};
    return c;
}

void CurveControlledBob::Setup(engine::Transform& camera, float bobBaseInterval) {
    m_BobBaseInterval = bobBaseInterval;
    m_OriginalCameraPosition = camera.localPosition();
    m_Time = Bobcurve.keys.empty() ? 0.0f : Bobcurve.keys.back().time;
}

engine::Vector3 CurveControlledBob::DoHeadBob(float speed) {
    float x = m_OriginalCameraPosition.x + Bobcurve.evaluate(m_CyclePositionX) * HorizontalBobRange;
    float y = m_OriginalCameraPosition.y + Bobcurve.evaluate(m_CyclePositionY) * VerticalBobRange;
    float dt = engine::Time::deltaTime();
    // With speed 10, a 0.02 s step and an interval of 5, the cycle advances 0.04, so a period of 2
    // takes 50 steps.
    m_CyclePositionX += speed * dt / m_BobBaseInterval;
    m_CyclePositionY += speed * dt / m_BobBaseInterval * VerticaltoHorizontalRatio;
    // Subtracting the period instead of resetting to 0 keeps the overshoot and so the rhythm.
    if (m_CyclePositionX > m_Time) m_CyclePositionX -= m_Time;
    if (m_CyclePositionY > m_Time) m_CyclePositionY -= m_Time;
    return {x, y, 0.0f};
}

GW_DEFINE_TYPE(LerpControlledBob)
void LerpControlledBob::reflect(engine::TypeBuilder<LerpControlledBob>& b) {
    b.field("BobDuration", &LerpControlledBob::BobDuration).field("BobAmount", &LerpControlledBob::BobAmount);
}

engine::Routine LerpControlledBob::DoBobCycle() {
    float t = 0.0f;
    while (t < BobDuration) {
        m_Offset = BobAmount * (t / BobDuration);
        t += engine::Time::deltaTime();
        co_await engine::WaitFixedStep{};
    }
    t = 0.0f;
    while (t < BobDuration) {
        m_Offset = BobAmount * (1.0f - t / BobDuration);
        t += engine::Time::deltaTime();
        co_await engine::WaitFixedStep{};
    }
    // The loop ends before its formula reaches 0, so the rest is cleared here. With a zero
    // duration both loops are skipped.
    m_Offset = 0.0f;
}

} // namespace game
