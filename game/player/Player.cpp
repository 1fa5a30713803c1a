#include "game/player/Player.h"

#include "engine/audio/AudioClip.h"
#include "engine/render/Camera.h"
#include "engine/scene/TypeBuilder.h"
#include "game/player/FirstPersonController.h"

namespace game {

GW_DEFINE_TYPE(Player)
void Player::reflect(engine::TypeBuilder<Player>& b) {
    b.field("lmshoot", &Player::lmshoot)
        .field("bulletp1Template", &Player::bulletp1Template)
        .field("bulletp2Template", &Player::bulletp2Template)
        .field("shootaudio", &Player::shootaudio)
        .field("objectgrabbed", &Player::objectgrabbed)
        .field("cam", &Player::cam)
        .field("portalgun", &Player::portalgun)
        .field("bulletstart", &Player::bulletstart)
        .field("startpos", &Player::startpos)
        .field("startrot", &Player::startrot)
        .field("movev", &Player::movev)
        .field("timetochangemovev", &Player::timetochangemovev)
        .field("fpc", &Player::fpc)
        .method("ShootPortal", &Player::ShootPortal)
        .method("UpdateGun", &Player::UpdateGun);
}

// Interface only so far: the gun, the held cube and the launch come next.
void Player::start() {}
void Player::update() {}
void Player::ShootPortal(int) {}
void Player::UpdateGun() {}

} // namespace game
