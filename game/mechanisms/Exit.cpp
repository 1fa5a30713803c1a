/*
 * Runs the end of a level when the player enters the trigger: screen, effect and sound come first,
 * then the progress record is changed in memory and saved.
 */
#include "game/mechanisms/Exit.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "game/player/GameCanvas.h"
#include "game/state/LevelProgress.h"
#include "game/state/VantrelGames.h"

namespace game {

GW_DEFINE_TYPE(Exit)
void Exit::reflect(engine::TypeBuilder<Exit>& b) {
    b.field("winaudio", &Exit::winaudio);
}

void markLevelCompleted(int level) {
    // Works on the loaded record; onTriggerEnter saves it afterwards.
    LevelProgress::markCompleted(VantrelGames::ps, level);
}

void Exit::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    engine::Scene& scene = gameObject().scene();
    engine::GameObject* canvasObject = scene.find("GameCanvas");
    GameCanvas* canvas = canvasObject ? canvasObject->getComponent<GameCanvas>() : nullptr;
    // A missing canvas, effect or clip is reported without returning, so the completion below is
    // still counted and saved.
    if (canvas)
        canvas->ToLevelEnd();
    else
        m_faults.report(gameObject(), "Exit: no active \"GameCanvas\" with a GameCanvas to end the level");
    if (engine::ParticleEffect* effect = gameObject().getComponentInChildren<engine::ParticleEffect>())
        effect->stop();
    else
        m_faults.report(gameObject(), "Exit: no particle effect on the exit or below it");
    if (!winaudio) m_faults.report(gameObject(), "Exit: winaudio not assigned");
    if (engine::Camera* cam = engine::Camera::mainIn(scene))
        engine::AudioSource::playClipAtPoint(winaudio, cam->transform().position());
    // Goes up on each entry by the player, so finishing level 3 twice adds 2 here.
    VantrelGames::ps.numoflevelcompletions += 1;
    markLevelCompleted(VantrelGames::currentlevel);
    // Comes after both changes so that the counter and the flag are saved together.
    VantrelGames::Save();
}

} // namespace game
