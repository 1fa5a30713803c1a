#pragma once
#include "engine/ui/text/TextLayout.h"

namespace engine::ui {

/// Where text sits in its rect: vertical position, then horizontal.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

/// The layout alignments of an anchor.
inline HorizontalAlignment horizontalOf(TextAnchor a) {
    return static_cast<HorizontalAlignment>(static_cast<int>(a) % 3);
}
inline VerticalAlignment verticalOf(TextAnchor a) {
    return static_cast<VerticalAlignment>(static_cast<int>(a) / 3);
}

} // namespace engine::ui
