/*
 * Plays a scene's sound: start sets off one random music track, and PlaySfx plays effects by their
 * number in a clip list. Both draw on lists registered in reflect, and a missing clip, source or
 * track list results in silence.
 */
#include "game/shell/GameManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(GameManager)

void GameManager::reflect(engine::TypeBuilder<GameManager>& b) {
    b.field("audiossfx", &GameManager::audiossfx)
        .field("audiosmusic", &GameManager::audiosmusic)
        .method("PlaySfx", &GameManager::PlaySfx)
        .method("PlayMusicRandomly", &GameManager::PlayMusicRandomly);
}

void GameManager::start() {
    PlayMusicRandomly();
}

void GameManager::PlaySfx(int num) {
    // The scene gives every number the game uses a clip; anything else stays quiet rather than crash.
    if (num < 0 || num >= static_cast<int>(audiossfx.size()) || !audiossfx[num]) return;
    const engine::Camera* camera = engine::Camera::main();
    // Without a main camera the effect plays at the world origin instead of being dropped.
    const engine::Vector3 at = camera ? camera->transform().position() : engine::Vector3(0.0f);
    engine::AudioSource::playClipAtPoint(audiossfx[num], at, 1.0f);
}

void GameManager::PlayMusicRandomly() {
    auto* music = gameObject().getComponentInChildren<engine::AudioSource>();
    if (!music || audiosmusic.empty()) return;
    music->stop();
    // Relies on the emptiness check above: with no tracks there would be no valid index to draw.
    music->clip = audiosmusic[engine::Random::range(0, static_cast<int>(audiosmusic.size()))];
    music->play();
}

} // namespace game
