/*
 * Translates SDL's pending events into the Input queue, once per call to pumpSdlEvents. Mouse
 * buttons and fingers are given the engine's small ids, and positions are flipped to a bottom-left
 * origin. Held buttons and finger slots persist between calls, because a press and its later
 * motion or release may arrive in different polls. The changes show in Input only after its next
 * beginFrame.
 */
#include "engine/input/SdlEvents.h"

#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace engine {
namespace {

Key keyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL numbers 0 after 9, while Key puts Alpha0 before Alpha1, so 0 needs its own case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    switch (sc) {
    case SDL_SCANCODE_0: return Key::Alpha0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Escape; // Android back button
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    default: return Key::Unknown;
    }
}

// 0 marks a button that is not tracked; the caller drops it before it could be taken for touch 0.
int mouseId(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return -1;
    case SDL_BUTTON_RIGHT: return -2;
    case SDL_BUTTON_MIDDLE: return -3;
    default: return 0;
    }
}

// Mouse buttons held as this poll has seen them (a press and a move can arrive in one poll).
bool g_mouseHeld[3] = {false, false, false};

// Finger ids from SDL are arbitrary; ours count up in the order fingers went down, reusing freed slots.
std::vector<SDL_FingerID>& fingers() {
    static std::vector<SDL_FingerID> f;
    return f;
}

// Only a finger going down may allocate; for others an unknown id gives a negative result, which
// the caller skips. If fingers hold slots 0 and 1 and the first lifts, the next finger takes 0
// while the second keeps 1.
int fingerSlot(SDL_FingerID id, bool allocate) {
    auto& f = fingers();
    auto it = std::find(f.begin(), f.end(), id);
    if (it != f.end()) return static_cast<int>(it - f.begin());
    if (!allocate) return -100;
    auto freeSlot = std::find(f.begin(), f.end(), SDL_FingerID(-1));
    if (freeSlot != f.end()) {
        *freeSlot = id;
        return static_cast<int>(freeSlot - f.begin());
    }
    f.push_back(id);
    return static_cast<int>(f.size() - 1);
}

} // namespace

bool pumpSdlEvents(int w, int h) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped here, and queueKey ignores keys that map to Unknown.
            if (!e.key.repeat) Input::queueKey(keyOf(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // touches arrive as finger events too
            int id = mouseId(e.button.button);
            if (id == 0) break;
            // Ids -1, -2 and -3 become indices 0, 1 and 2.
            g_mouseHeld[-id - 1] = e.type == SDL_MOUSEBUTTONDOWN;
            Input::queuePointer({id, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                                 Vector2(static_cast<float>(e.button.x), static_cast<float>(h - e.button.y))});
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Vector2 p(static_cast<float>(e.motion.x), static_cast<float>(h - e.motion.y));
            // One Move goes out per held button, each under its own id; motion with no button held
            // queues nothing.
            for (int b = 0; b < 3; ++b)
                if (g_mouseHeld[b]) Input::queuePointer({-1 - b, PointerPhase::Move, p});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            bool down = e.type == SDL_FINGERDOWN;
            int slot = fingerSlot(e.tfinger.fingerId, down);
            if (slot < 0) break;
            PointerPhase phase = down ? PointerPhase::Down : e.type == SDL_FINGERUP ? PointerPhase::Up : PointerPhase::Move;
            // SDL gives finger positions as fractions of the window from the top left: (0.5, 0.25)
            // at 800 x 600 becomes (400, 450).
            Input::queuePointer({slot, phase, Vector2(e.tfinger.x * w, (1.0f - e.tfinger.y) * h)});
            // The slot is marked free rather than erased, since erasing would shift the ids of
            // fingers still down.
            if (e.type == SDL_FINGERUP) fingers()[static_cast<size_t>(slot)] = SDL_FingerID(-1);
            break;
        }
        default: break;
        }
    }
    // Pointer lock and visibility requested through Input take effect here, after the queue is
    // drained.
    SDL_SetRelativeMouseMode(Input::pointerLocked() ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(Input::pointerVisible() ? SDL_ENABLE : SDL_DISABLE);
    return open;
}

} // namespace engine
