#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

#include <memory>

namespace engine {
class AsyncOperation;
class GameObject;
namespace ui {
class Text;
}
} // namespace engine

namespace game {

/// The loading screen: reloads the saved record, loads the scene named by `VantrelGames::scenetoload`
/// over the next frames and grows `loadingbar` along its local x with the load's progress (full length
/// at 0.9). A target that cannot be loaded sends the player back to the main menu; a menu that cannot
/// be loaded says so in `loadingtext` and lets the player quit (a tap, a click or Escape).
class Loading : public engine::Behaviour {
    GW_REFLECT(Loading);

    /// The bar; its pivot sits at its left end so that it grows from there.
    engine::Handle<engine::GameObject> loadingbar;
    /// The label under the bar; it tells the player when the menu cannot be loaded. Optional.
    engine::Handle<engine::ui::Text> loadingtext;

    /// What `loadingtext` shows when the menu cannot be loaded.
    static const char* menuFailedMessage();
    /// True once the menu failed to load: the screen waits for the player to quit.
    bool menuFailed() const { return m_menuFailed; }

    /// The running load, or none.
    const std::shared_ptr<engine::AsyncOperation>& operation() const { return asynco; }

protected:
    void start() override;
    void update() override;

private:
    std::shared_ptr<engine::AsyncOperation> asynco;
    bool m_menuFailed = false;
};

} // namespace game
