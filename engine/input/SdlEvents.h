#pragma once
#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <string>

namespace engine {

/// Drains SDL's event queue into the input queue: keys, mouse buttons and motion (ids -1, -2, -3),
/// relative mouse motion, touches (ids 0, 1, ... in the order fingers went down), with y flipped so the
/// origin is bottom left, and game controllers (plugged in and out at any time). While the pointer is
/// locked, mouse buttons reach the game only, not the interface. Applies the pointer lock and visibility
/// Input asks for. Returns false when the window was asked to close. `screenWidth/Height` are the
/// drawable size in pixels.
bool pumpSdlEvents(int screenWidth, int screenHeight);

/// Starts SDL's game controller layer (its mapping database, and SDL_GAMECONTROLLERCONFIG for more);
/// pads already plugged in arrive as events. With `virtualOnly` only virtual pads count (headless runs:
/// a pad on the machine must not steer a scripted run). False, with SDL's reason in `error`, when it
/// cannot start.
bool startGamepads(bool virtualOnly, std::string* error = nullptr);

/// A virtual pad through SDL's joystick layer, for scripts and tests: it reaches the game exactly as a
/// plugged-in pad does (it starts the pads, virtual ones only, when nothing has yet). Attaching when one
/// is attached does nothing; false with `error` on failure.
bool attachVirtualGamepad(std::string* error = nullptr);
void detachVirtualGamepad();
bool virtualGamepadAttached();
/// Sets a button or an axis of the virtual pad (ranges of Input::getGamepadAxis).
void setVirtualGamepadButton(GamepadButton button, bool down);
void setVirtualGamepadAxis(GamepadAxis axis, float value);

/// Pushes mouse events into SDL's queue as a mouse would: relative motion (counts, x right, y up) and
/// button changes (0 left, 1 right, 2 middle) at `position` (screen pixels, origin bottom left).
void pushMouseMotion(Vector2 delta, Vector2 position, int screenHeight);
void pushMouseButton(int button, bool down, Vector2 position, int screenHeight);

} // namespace engine
