#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Image;
}
} // namespace engine

namespace game {

/// Pages of the menu's choices behind a row of tabs, so each page's buttons can be thumb-sized on a
/// phone held sideways: one page shows at a time, its tab lit.
class MenuTabs : public engine::Behaviour {
    GW_REFLECT(MenuTabs);

    /// The pages, and the tab image of each, in the same order.
    std::vector<engine::Handle<engine::GameObject>> pages;
    std::vector<engine::Handle<engine::ui::Image>> tabs;
    /// The page shown.
    int selected = 0;

    /// Shows page `n` (other numbers change nothing).
    void Show(int n);

protected:
    void start() override { Show(selected); }
};

} // namespace game
