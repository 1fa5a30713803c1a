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
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Escape, Return, Tab, Backspace, LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Count
};

enum class PointerPhase { Down, Move, Up };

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

    /// "Horizontal" (A/D, Left/Right) or "Vertical" (S/W, Down/Up): smoothed, in [-1, 1]; 0 for unknown names.
    static float getAxis(std::string_view name);
    /// Unsmoothed: -1, 0 or 1.
    static float getAxisRaw(std::string_view name);

    /// Mouse buttons: 0 left, 1 right, 2 middle.
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static Vector2 mousePosition();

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
    /// Applies the queue: called by the frame loop at the start of a frame with its frame time.
    static void beginFrame(float deltaSeconds);
    /// Forgets everything (tests, scene tools).
    static void reset();

    /// "space", "escape", "a", "left", "0"...: case-insensitive; Key::Unknown if none.
    static Key keyFromName(std::string_view name);
    static std::string keyName(Key key);
};

} // namespace engine
