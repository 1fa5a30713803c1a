/*
 * Fires copies of the ball template on a repeating timer that start() sets up. The shot interval
 * is also the ball's lifetime, so a ball is due for removal about when its successor appears.
 */
#include "game/mechanisms/EnergyShooter.h"

#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(EnergyShooter)
void EnergyShooter::reflect(engine::TypeBuilder<EnergyShooter>& b) {
    b.field("energyballTemplate", &EnergyShooter::energyballTemplate)
        .field("shootstart", &EnergyShooter::shootstart)
        .method("Shoot", &EnergyShooter::Shoot);
}

void EnergyShooter::start() {
    shootstart = transform().find("ShootStart");
    m_faults.requireAssigned(gameObject(), "EnergyShooter",
                             {{"ShootStart child", static_cast<bool>(shootstart)},
                              {"energyballTemplate", static_cast<bool>(energyballTemplate)}});
    // The string names the method registered in reflect(), so the two must change together. The
    // zero delay asks for the first shot at once.
    invokeRepeating("Shoot", 0.0f, kShootTime);
}

void EnergyShooter::Shoot() {
    engine::GameObject* original = energyballTemplate.get();
    engine::Transform* muzzle = shootstart.get();
    // The timer keeps running when a part is missing; these shots are just skipped.
    if (!original || !muzzle) return;
    engine::GameObject& ball = engine::instantiate(*original, muzzle->position(), engine::math::identity());
    // The emitter's own forward, not the muzzle's.
    ball.transform().setForward(transform().forward());
    engine::destroy(ball, kShootTime);
}

} // namespace game
