#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

namespace engine::ui {
class Image;
}

namespace game {

class PortalColors;
class PortalManager;

/// The level's crosshair: an outlined ring that reads on light and dark walls, with a mark for each
/// portal in its colour beside it, hollow until that portal is placed and filled once it is.
class Crosshair : public engine::Behaviour {
    GW_REFLECT(Crosshair);

    engine::Handle<engine::ui::Image> portal1mark;
    engine::Handle<engine::ui::Image> portal2mark;

protected:
    void start() override;
    void update() override;

private:
    engine::Handle<PortalManager> m_portal1;
    engine::Handle<PortalManager> m_portal2;
    engine::Handle<PortalColors> m_colours;
};

} // namespace game
