#pragma once
#include "engine/ui/GuiStyle.h"
#include "engine/ui/Rect.h"

#include <string>
#include <string_view>

namespace engine::ui {

/// Why onGUI is running: Layout (the frame loop's call, before the interface is drawn) or Repaint (the
/// interface system's call while drawing, after the canvases). A component's onGUI may therefore run more
/// than once a frame; only what it draws during Repaint shows.
enum class GuiEventType { Layout, Repaint };

/// One immediate-mode label as queued for drawing.
struct GuiLabel {
    /// Screen px from the top left, y down.
    Rect position;
    std::string text;
    GuiStyle style;
};

/// Immediate-mode drawing from onGUI: labels drawn over everything, after the canvases, in screen pixels
/// with the origin at the top left and y down (a label at (0, 0) sits in the top-left corner). Text uses
/// the interface's default font. Calls outside a Repaint pass draw nothing.
class Gui {
public:
    /// Font size of styles that give none, px.
    static constexpr int kDefaultFontSize = 13;

    /// Draws `text` in `position` with `style` (this frame only).
    static void label(const Rect& position, std::string_view text, const GuiStyle& style);
    /// The same with a white label style.
    static void label(const Rect& position, std::string_view text);

    /// The pass onGUI is running in.
    static GuiEventType eventType();
    /// Set by the interface system around its passes.
    static void setEventType(GuiEventType type);
};

} // namespace engine::ui
