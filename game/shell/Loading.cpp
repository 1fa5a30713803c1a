#include "game/shell/Loading.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "game/shell/VantrelGames.h"

namespace game {

namespace {
constexpr const char* kMenuScene = "MainMenuScene";
}

GW_DEFINE_TYPE(Loading)
void Loading::reflect(engine::TypeBuilder<Loading>& b) {
    b.field("loadingbar", &Loading::loadingbar);
}

void Loading::start() {
    VantrelGames::Load();
    asynco = engine::SceneManager::instance().loadSceneAsync(VantrelGames::scenetoload);
}

void Loading::update() {
    if (!asynco) return;
    if (asynco->isDone() && !asynco->error().empty()) {
        // The engine has logged why. A level that is not in this build must not leave the player on the
        // loading screen: back to the menu, unless the menu itself is what failed.
        if (VantrelGames::scenetoload == kMenuScene) {
            asynco.reset();
            return;
        }
        VantrelGames::scenetoload = kMenuScene;
        asynco = engine::SceneManager::instance().loadSceneAsync(kMenuScene);
    }
    if (!loadingbar) return;
    engine::Transform& bar = loadingbar->transform();
    const engine::Vector3 s = bar.localScale();
    bar.setLocalScale(engine::Vector3(asynco->progress() / 0.9f, s.y, s.z));
}

} // namespace game
