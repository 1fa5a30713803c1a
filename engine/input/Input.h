#pragma once
// Keys, named axes and pointers, as the frame sees them. Platform events and the scenario runner's
// script both feed the same queue; the frame loop applies it once at the start of each frame.
#include "engine/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Keyboard keys the game and scripts use.
enum class Key {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Escape,
    Return,
    Tab,
    Backspace,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Count
};

enum class PointerPhase { Down, Move, Up };

/// Buttons of a gamepad, named by their place on a standard pad (A the bottom face button).
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

/// Axes of a gamepad: sticks in -1..1 (x right, y up: pushed away from the player), triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

/// What the player last played with: the on-screen controls are for touch only.
enum class InputDevice { Touch, KeyboardMouse, Gamepad };

/// One pointer event. Ids: touches 0, 1, ... in the order the fingers went down; mouse buttons -1 (left),
/// -2 (right), -3 (middle). Position in screen pixels, origin at the bottom left.
struct PointerEvent {
    int id = 0;
    PointerPhase phase = PointerPhase::Down;
    Vector2 position{0.0f};
};

class Input {
public:
    /// Held now; went down this frame; came up this frame.
    static bool getKey(Key key);
    static bool getKeyDown(Key key);
    static bool getKeyUp(Key key);

    /// "Horizontal" (A/D, Left/Right) or "Vertical" (S/W, Down/Up): smoothed, in [-1, 1]; 0 for unknown
    /// names.
    static float getAxis(std::string_view name);
    /// Unsmoothed: -1, 0 or 1.
    static float getAxisRaw(std::string_view name);

    /// Mouse buttons: 0 left, 1 right, 2 middle.
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static Vector2 mousePosition();
    /// The button went down this frame as a press the interface never saw (queueMouseButton: the
    /// pointer was locked), so it is the game's to act on.
    static bool getMouseButtonDownForGame(int button);

    /// Mouse motion of this frame in the mouse's own counts (its relative motion, also while the pointer is
    /// locked and still): x right, y up (the mouse pushed away from the player).
    static Vector2 mouseDelta();

    /// Held now; went down this frame; came up this frame. Every connected pad counts as one.
    static bool getGamepadButton(GamepadButton button);
    static bool getGamepadButtonDown(GamepadButton button);
    static bool getGamepadButtonUp(GamepadButton button);
    /// The axis as the pad reports it, no dead zone: sticks -1..1, triggers 0..1; 0 with no pad.
    static float getGamepadAxis(GamepadAxis axis);
    /// A stick (left or right) with a radial dead zone: 0 inside `deadZone` (0..1 of full tilt), then
    /// rising from 0 to length 1 at full tilt, so small tilts are still reachable past the dead zone.
    static Vector2 gamepadStick(bool right, float deadZone = kStickDeadZone);
    /// At least one pad is connected.
    static bool gamepadConnected();
    /// Dead zone the named axes use for the left stick, 0..1 of full tilt.
    static constexpr float kStickDeadZone = 0.2f;

    /// The device of the latest key, mouse, touch or pad use (Escape, also a phone's back button, is
    /// not counted: it never means the player put the phone down).
    static InputDevice lastDevice();

    /// This frame's pointer events in arrival order (touches and mouse buttons), for the interface router.
    static const std::vector<PointerEvent>& pointerEvents();
    /// Pointers held now, with their last position.
    static const std::vector<PointerEvent>& activePointers();

    /// Pointer lock and visibility (desktop); the platform layer applies them.
    static bool pointerLocked();
    static void setPointerLocked(bool locked);
    static bool pointerVisible();
    static void setPointerVisible(bool visible);

    /// Queues a key change for the next frame (platform events, script actions).
    static void queueKey(Key key, bool down);
    /// Queues a pointer event for the next frame.
    static void queuePointer(PointerEvent event);
    /// Queues relative mouse motion (counts, x right, y up).
    static void queueMouseMotion(Vector2 delta);
    /// Queues a mouse button change (0 left, 1 right, 2 middle) that does not reach the interface, as
    /// clicks do while the pointer is locked.
    static void queueMouseButton(int button, bool down);
    /// Queues a pad button change, an axis value (the ranges of getGamepadAxis), or the number of
    /// connected pads (0 releases every button and centres every axis).
    static void queueGamepadButton(GamepadButton button, bool down);
    static void queueGamepadAxis(GamepadAxis axis, float value);
    static void queueGamepadCount(int connected);
    /// Applies the queue: called by the frame loop at the start of a frame with its frame time.
    static void beginFrame(float deltaSeconds);
    /// Forgets everything (tests, scene tools).
    static void reset();

    /// "space", "escape", "a", "left", "0"...: case-insensitive; Key::Unknown if none.
    static Key keyFromName(std::string_view name);
    static std::string keyName(Key key);
    /// "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder",
    /// "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"; Count if none.
    static GamepadButton gamepadButtonFromName(std::string_view name);
    /// "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"; Count if none.
    static GamepadAxis gamepadAxisFromName(std::string_view name);
};

} // namespace engine
