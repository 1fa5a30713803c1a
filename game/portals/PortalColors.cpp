#include "game/portals/PortalColors.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "game/state/VantrelGames.h"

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

    auto tint = [&](engine::Material* material) {
        if (!material) return;
        // Particle shaders call their main colour "_TintColor".
        const char* main =
            !material->hasProperty("_Color") && material->hasProperty("_TintColor") ? "_TintColor" : "_Color";
        if (contains(material->name(), "Portal1")) material->setColor(main, c1);
        if (contains(material->name(), "Portal2")) material->setColor(main, c2);
    };
    for (engine::MeshRenderer* renderer : gameObject().getComponentsInChildren<engine::MeshRenderer>())
        tint(renderer->material().get());
    // Particle effects draw with a material too (sparks, glows at a portal's edge).
    for (engine::ParticleEffect* effect : gameObject().getComponentsInChildren<engine::ParticleEffect>())
        tint(effect->ownMaterial().get());

    // Every gun's emitter shares one material: it glows in the first portal's colour, in hand and in the
    // menu.
    if (auto emitter = engine::AssetStore::main().load<engine::Material>("materials/GunEmitter.json")) {
        emitter->setColor("_Color", c1);
        emitter->setColor("_EmissionColor", {c1.r * 0.8f, c1.g * 0.8f, c1.b * 0.8f, 1.0f});
    }

    setButtonColor("Portal1Button", {c1.r, c1.g, c1.b, 0.5f});
    setButtonColor("Portal2Button", {c2.r, c2.g, c2.b, 0.5f});
}

} // namespace game
