/*
 * Blends each frame's duration into a running average, then draws that average on the GUI pass as
 * a label scaled to the screen height.
 */
#include "game/effects/FPSDisplay.h"

#include "engine/core/Format.h"
#include "engine/core/Time.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Screen.h"

namespace game {

GW_DEFINE_TYPE(FPSDisplay)
void FPSDisplay::reflect(engine::TypeBuilder<FPSDisplay>&) {}

std::string FPSDisplay::labelText(float dt) {
    return engine::formatPattern(dt * 1000.0f, "0.0") + " ms (" + engine::formatPattern(1.0f / dt, "0.") +
           " fps)";
}

void FPSDisplay::update() {
    // Moves a tenth of the way to the newest frame time: from 0, steady 0.02 s frames give 0.002,
    // then 0.0038.
    deltaTime += (engine::Time::deltaTime() - deltaTime) * 0.1f;
}

void FPSDisplay::onGUI() {
    int w = engine::ui::Screen::width(), h = engine::ui::Screen::height();
    engine::ui::GuiStyle style;
    style.alignment = engine::ui::TextAnchor::UpperLeft;
    // Integer maths: a height of 1080 gives 2160 / 50 = 43.
    style.fontSize = h * 2 / 50;
    style.normal.textColor = engine::Color(0.0f, 0.0f, 0.5f, 1.0f);
    engine::ui::Gui::label(engine::ui::Rect(0, 0, static_cast<float>(w), static_cast<float>(h * 2 / 100)),
                           labelText(deltaTime), style);
}

} // namespace game
