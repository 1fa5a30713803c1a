/*
 * Shows one page of a tabbed set at a time: Show activates that page, deactivates the others and
 * recolours the tab images, and start runs it once with the stored selection.
 */
#include "game/shell/MenuTabs.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"

namespace game {

GW_DEFINE_TYPE(MenuTabs)
void MenuTabs::reflect(engine::TypeBuilder<MenuTabs>& b) {
    b.field("pages", &MenuTabs::pages)
        .field("tabs", &MenuTabs::tabs)
        .field("selected", &MenuTabs::selected)
        .method("Show", &MenuTabs::Show);
}

namespace {
const engine::Color kTabLit(0.17f, 0.36f, 0.62f, 1.0f);
const engine::Color kTabDim(0.12f, 0.14f, 0.18f, 0.9f);
} // namespace

void MenuTabs::Show(int n) {
    if (n < 0 || n >= static_cast<int>(pages.size())) return;
    selected = n;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const bool shown = static_cast<int>(i) == n;
        if (pages[i] && pages[i]->activeSelf() != shown) pages[i]->setActive(shown);
        // There may be fewer tabs than pages; a page past the last tab still switches, with no
        // image to tint.
        if (i < tabs.size() && tabs[i]) tabs[i]->color = shown ? kTabLit : kTabDim;
    }
}

} // namespace game
