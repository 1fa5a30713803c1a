#pragma once
#include "engine/core/Math.h"
#include "engine/ui/TextAnchor.h"

namespace engine::ui {

/// Colours of one state of an immediate-mode style.
struct GuiStyleState {
    Color textColor{0, 0, 0, 1};
};

/// How an immediate-mode label draws its text. Made freely, per draw if need be.
struct GuiStyle {
    /// Where the text sits in the label rect.
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Em height in screen px; 0 is the default size (Gui::kDefaultFontSize).
    int fontSize = 0;
    /// Colours of the normal state.
    GuiStyleState normal;
    /// Breaks lines at the rect's width.
    bool wordWrap = false;
    /// Reads colour tags in the text.
    bool richText = true;
};

} // namespace engine::ui
