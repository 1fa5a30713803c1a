#pragma once

namespace engine {

/// Drains SDL's event queue into the input queue: keys, mouse buttons and motion (ids -1, -2, -3),
/// touches (ids 0, 1, ... in the order fingers went down), with y flipped so the origin is bottom left.
/// Returns false when the window was asked to close. `screenWidth/Height` are the drawable size in pixels.
bool pumpSdlEvents(int screenWidth, int screenHeight);

} // namespace engine
