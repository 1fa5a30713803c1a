#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Codec.h"

#include <vector>

namespace game {

/// The table of colours a player may choose for the two portals, and the one operation that applies the
/// chosen pair (`selectedcolor1`, `selectedcolor2` of the saved record): to every material whose name holds
/// "Portal1" or "Portal2" on renderers and particle effects below this object, and to the shoot-button
/// images "Portal1Button" and
/// "Portal2Button". In a level it sits on "Portals"; the menu and the portal projectiles read `colors`.
class PortalColors : public engine::Behaviour {
public:
    GW_REFLECT(PortalColors);

    /// Colour number i is entry i; the menu offers numbers 0 to 17.
    std::vector<engine::Color> colors;

    /// Tints the portal materials below this object (renderers and particle effects on inactive objects are
    /// left alone; each gets its own material copy), the guns' shared emitter material and the two button
    /// images, which always get alpha 0.5.
    void UpdateColors();

protected:
    void start() override;
};

} // namespace game
