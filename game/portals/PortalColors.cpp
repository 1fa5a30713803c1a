#include "game/portals/PortalColors.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "game/shell/VantrelGames.h"

#include <cstddef>

namespace game {

namespace {

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

/// The image of a shoot button, found inactive too so that it shows the colour once it is shown.
void setButtonColor(const std::string& name, engine::Color colour) {
    if (engine::GameObject* button = VantrelGames::FindInActiveObjectByName(name))
        if (auto* image = button->getComponent<engine::ui::Image>()) image->color = colour;
}

} // namespace

GW_DEFINE_TYPE(PortalColors)
void PortalColors::reflect(engine::TypeBuilder<PortalColors>& b) {
    b.field("colors", &PortalColors::colors).method("UpdateColors", &PortalColors::UpdateColors);
}

void PortalColors::start() {
    UpdateColors();
}

void PortalColors::UpdateColors() {
    const PlayerSavings& ps = VantrelGames::ps;
    // A colour number outside the table is a fault of the scene; nothing is tinted then.
    auto inTable = [this](int n) { return n >= 0 && static_cast<std::size_t>(n) < colors.size(); };
    if (!inTable(ps.selectedcolor1) || !inTable(ps.selectedcolor2)) return;
    const engine::Color c1 = colors[static_cast<std::size_t>(ps.selectedcolor1)];
    const engine::Color c2 = colors[static_cast<std::size_t>(ps.selectedcolor2)];

    for (engine::MeshRenderer* renderer : gameObject().getComponentsInChildren<engine::MeshRenderer>()) {
        const std::shared_ptr<engine::Material> material = renderer->material();
        if (!material) continue;
        if (contains(material->name(), "Portal1")) material->setColor(c1);
        if (contains(material->name(), "Portal2")) material->setColor(c2);
    }

    setButtonColor("Portal1Button", {c1.r, c1.g, c1.b, 0.5f});
    setButtonColor("Portal2Button", {c2.r, c2.g, c2.b, 0.5f});
}

} // namespace game
