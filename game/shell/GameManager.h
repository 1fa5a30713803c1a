#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/TypeInfo.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
}

namespace game {

/// The game's small sound player: starts one music track, chosen at random, when its scene starts, and
/// plays numbered sound effects at the main camera. The music plays on the first audio source of its
/// object or its active descendants; whether it repeats is that source's setting. The main menu holds
/// one for its interface sounds.
class GameManager final : public engine::Behaviour {
    GW_REFLECT(GameManager);

    /// Sound-effect table: entry n is sound effect n (1: a menu click, 2: the menu opening).
    std::vector<std::shared_ptr<engine::AudioClip>> audiossfx;
    /// Music tracks to choose from, each equally likely.
    std::vector<std::shared_ptr<engine::AudioClip>> audiosmusic;

    /// Plays sound effect `num` once at the main camera's position at full volume; several may sound
    /// at once. A number with no clip plays nothing.
    void PlaySfx(int num);
    /// Restarts the music source with a track picked uniformly from `audiosmusic`.
    void PlayMusicRandomly();

protected:
    void start() override;
};

} // namespace game
