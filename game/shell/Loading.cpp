#include "game/shell/Loading.h"

#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/state/VantrelGames.h"

namespace game {

namespace {
constexpr const char* kMenuScene = "MainMenuScene";
}

GW_DEFINE_TYPE(Loading)
void Loading::reflect(engine::TypeBuilder<Loading>& b) {
    b.field("loadingbar", &Loading::loadingbar).field("loadingtext", &Loading::loadingtext);
}

const char* Loading::menuFailedMessage() {
    return engine::Application::canQuit() ? "The menu could not be loaded. Tap or press Escape to quit."
                                          : "The menu could not be loaded. Reload the page to try again.";
}

void Loading::start() {
    VantrelGames::Load();
    asynco = engine::SceneManager::instance().loadSceneAsync(VantrelGames::scenetoload);
}

void Loading::update() {
    if (m_menuFailed) {
        // Nowhere to go: the player can only leave.
        bool tapped = engine::Input::getKeyDown(engine::Key::Escape) || engine::Input::getMouseButtonDown(0);
        for (const engine::PointerEvent& e : engine::Input::pointerEvents())
            tapped = tapped || (e.id >= 0 && e.phase == engine::PointerPhase::Down);
        if (tapped) engine::Application::quit();
        return;
    }
    if (!asynco) return;
    if (asynco->isDone() && !asynco->error().empty()) {
        // The engine has logged why. A level that is not in this build must not leave the player on the
        // loading screen: back to the menu, unless the menu itself is what failed.
        if (VantrelGames::scenetoload == kMenuScene) {
            asynco.reset();
            m_menuFailed = true;
            if (loadingtext) loadingtext->text = menuFailedMessage();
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
