/*
 * Shows beside the crosshair whether each of the two portals is placed, and in which colour. The
 * portal surfaces and the colour table are looked up by name once, in start; update then hands
 * each mark its portal and its selected colour index through show. A mark or portal that was not
 * found is tolerated.
 */
#include "game/player/Crosshair.h"

#include "engine/render/ProceduralTextures.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "game/portals/PortalColors.h"
#include "game/portals/PortalManager.h"
#include "game/state/VantrelGames.h"

namespace game {

GW_DEFINE_TYPE(Crosshair)
void Crosshair::reflect(engine::TypeBuilder<Crosshair>& b) {
    b.field("portal1mark", &Crosshair::portal1mark).field("portal2mark", &Crosshair::portal2mark);
}

namespace {

PortalManager* surface(const char* name) {
    engine::GameObject* o = VantrelGames::FindInActiveObjectByName(name);
    return o ? o->getComponent<PortalManager>() : nullptr;
}

void show(engine::ui::Image* mark, const PortalManager* portal, const PortalColors* table, int colour) {
    if (!mark) return;
    // A missing portal counts as not placed, so its mark stays a ring.
    const bool placed = portal && portal->tarnickputted;
    auto texture = engine::procedural::builtin(placed ? "disc" : "ring");
    // Only real changes: the interface is drawn again only when something on it changed.
    if (mark->texture != texture) mark->texture = texture;
    // An index outside the table leaves the mark's colour alone. The sign is tested before the
    // cast, which would turn -1 into a huge size.
    if (table && colour >= 0 && static_cast<std::size_t>(colour) < table->colors.size()) {
        const engine::Color c = table->colors[static_cast<std::size_t>(colour)];
        const engine::Color shown{c.r, c.g, c.b, 1.0f};
        if (mark->color != shown) mark->color = shown;
    }
}

} // namespace

void Crosshair::start() {
    m_portal1 = surface("Portal1Surface");
    m_portal2 = surface("Portal2Surface");
    engine::GameObject* portals = VantrelGames::FindInActiveObjectByName("Portals");
    m_colours = portals ? portals->getComponent<PortalColors>() : nullptr;
}

void Crosshair::update() {
    const PortalColors* table = m_colours.get();
    show(portal1mark.get(), m_portal1.get(), table, VantrelGames::ps.selectedcolor1);
    show(portal2mark.get(), m_portal2.get(), table, VantrelGames::ps.selectedcolor2);
}

} // namespace game
