/*
 * Turns SDL's events into entries in the engine's input queue, and pushes scripted mouse and
 * gamepad input into SDL so that it comes back by the same route as a real device. Each poll runs
 * in a fixed order: check whether a browser dropped the pointer lock, drain the events, then apply
 * the lock and cursor visibility that Input holds. Held mouse buttons, open controllers and finger
 * slots are kept between polls in state shared by the whole file. Controllers report nothing until
 * startGamepads has succeeded; attaching a virtual pad calls it when needed.
 */
#include "engine/input/SdlEvents.h"

#include "engine/input/Input.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// Letters and the digits 1 to 9 map by offset, so Key must keep them contiguous and in SDL's
// order: SDL_SCANCODE_C is 2 past A and gives Key::A + 2. Zero needs its own case because SDL
// places it after 9. Scancodes name key positions, so the result does not depend on the keyboard
// layout.
Key keyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    switch (sc) {
    case SDL_SCANCODE_0:
        return Key::Alpha0;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_AC_BACK:
        return Key::Escape; // Android back button
    case SDL_SCANCODE_RETURN:
        return Key::Return;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_LEFT:
        return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
        return Key::RightArrow;
    case SDL_SCANCODE_UP:
        return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
        return Key::DownArrow;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
        return Key::RightControl;
    case SDL_SCANCODE_LALT:
        return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
        return Key::RightAlt;
    default:
        return Key::Unknown;
    }
}

// Negative ids keep mouse buttons apart from fingers, whose slots start at 0. The result 0 means a
// button the engine does not handle, and must be dropped before an array index is made from the
// id.
int mouseId(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return -1;
    case SDL_BUTTON_RIGHT:
        return -2;
    case SDL_BUTTON_MIDDLE:
        return -3;
    default:
        return 0;
    }
}

// Mouse buttons held as this poll has seen them (a press and a move can arrive in one poll), and those
// whose press went to the interface, so that their release goes there too, locked or not.
bool g_mouseHeld[3] = {false, false, false};
bool g_mouseToInterface[3] = {false, false, false};

// The pointer lock as last applied to SDL, and (in a browser) whether the page has granted it since.
bool g_lockApplied = false;
#ifdef __EMSCRIPTEN__
// The page grants a lock some time after it is requested. Without this flag, the polls between
// request and grant would look like a lost lock.
bool g_lockGranted = false;
#endif

// The controllers in `open` are the ones Input hears from. The virtual pad has two handles: a
// controller in `open` that is read like any other, and `virtualJoystick`, through which its state
// is set.
struct Pads {
    std::vector<SDL_GameController*> open;
    bool started = false;
    bool virtualOnly = false;
    int virtualIndex = -1;
    SDL_Joystick* virtualJoystick = nullptr;
};

Pads& pads() {
    static Pads p;
    return p;
}

// Count stands for an SDL button without a counterpart here.
GamepadButton padButtonOf(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
        return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return GamepadButton::DpadRight;
    default:
        return GamepadButton::Count;
    }
}

// Inverts padButtonOf by trying each SDL button in turn, so a mapping is written in one place
// only.
SDL_GameControllerButton sdlButtonOf(GamepadButton b) {
    for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i)
        if (padButtonOf(static_cast<Uint8>(i)) == b) return static_cast<SDL_GameControllerButton>(i);
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// SDL's axes in our order: sticks then triggers.
constexpr SDL_GameControllerAxis kSdlAxes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

bool isTrigger(GamepadAxis a) {
    return a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
}
bool isVertical(GamepadAxis a) {
    return a == GamepadAxis::LeftY || a == GamepadAxis::RightY;
}

// SDL's stick y grows downwards; ours grows away from the player.
float axisValue(GamepadAxis a, Sint16 raw) {
    // Sint16 reaches from -32768 to 32767. Dividing by 32767 makes the positive end exactly 1, and
    // the clamp brings -32768, which would give about -1.00003, back to -1.
    const float v = std::max(static_cast<float>(raw) / 32767.0f, -1.0f);
    return isVertical(a) ? -v : v;
}

// Takes a device index, which can shift as pads come and go, and compares by instance id, which
// stays with a pad while it is connected. The comparison is needed because the virtual pad is
// opened before its plug-in event arrives; that event would otherwise open and count it twice.
void openPad(int deviceIndex) {
    Pads& p = pads();
    if (p.virtualOnly && !SDL_JoystickIsVirtual(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* c : p.open)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    p.open.push_back(c);
    Input::queueGamepadCount(static_cast<int>(p.open.size()));
}

// Takes an instance id, not a device index. An id that is not open, such as a real pad turned away
// by virtualOnly, is ignored. The count is queued after the erase, so Input gets the number of
// pads left.
void closePad(SDL_JoystickID id) {
    Pads& p = pads();
    auto it = std::find_if(p.open.begin(), p.open.end(), [&](SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
    });
    if (it == p.open.end()) return;
    SDL_GameControllerClose(*it);
    p.open.erase(it);
    Input::queueGamepadCount(static_cast<int>(p.open.size()));
}

// Button and axis events are let through only for pads in `open`, so late events of a closed pad
// are dropped.
bool ours(SDL_JoystickID id) {
    for (SDL_GameController* c : pads().open)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return true;
    return false;
}

// A browser lets go of a locked pointer by itself (Escape, leaving the tab): the game hears of it as the
// player freeing the pointer. True when that happened since the last poll.
bool noticeLockLost() {
#ifdef __EMSCRIPTEN__
    // clang-format off
    const bool granted = EM_ASM_INT({ return document.pointerLockElement ? 1 : 0; }) != 0;
    // clang-format on
    const bool lost = Input::pointerLocked() && g_lockApplied && g_lockGranted && !granted;
    // Stored after the comparison, so a loss is reported in one poll only: the one where the grant
    // was there last time and is gone now.
    g_lockGranted = granted;
    if (lost) {
        // Once Input no longer asks for the lock, applyPointerLock turns SDL's relative mode off
        // at the end of this same poll.
        Input::setPointerLocked(false);
        Input::setPointerVisible(true);
    }
    return lost;
#else
    return false;
#endif
}

// Compares with the state last applied, so SDL is called on a change and not in each poll.
void applyPointerLock() {
    if (Input::pointerLocked() != g_lockApplied) {
        g_lockApplied = Input::pointerLocked();
        SDL_SetRelativeMouseMode(g_lockApplied ? SDL_TRUE : SDL_FALSE);
    }
}

// Finger ids from SDL are arbitrary; ours count up in the order fingers went down, reusing freed slots.
std::vector<SDL_FingerID>& fingers() {
    static std::vector<SDL_FingerID> f;
    return f;
}

// The position in the vector is the pointer id. Fingers A and B get 0 and 1; when A lifts, its
// entry becomes -1, and the next finger takes 0 while B keeps 1. Entries are not erased, since
// that would renumber fingers still down. Without `allocate`, an unknown finger gives a negative
// result.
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

// `h` must be the height the events are measured in, as it flips y: with h = 720, an SDL y of 20
// becomes 700. SDL_QUIT does not end the loop; the rest of the queue is still drained before false
// is returned.
bool pumpSdlEvents(int w, int h) {
    bool open = true;
    // The Escape that made a browser free the pointer has done its work: it must not also leave the level.
    const bool lockLost = noticeLockLost();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Repeats are dropped, so a held key queues a single press.
            if (e.key.repeat || (lockLost && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) break;
            Input::queueKey(keyOf(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // touches arrive as finger events too
            int id = mouseId(e.button.button);
            if (id == 0) break;
            // Ids -1, -2 and -3 become indices 0, 1 and 2.
            const int b = -id - 1;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            g_mouseHeld[b] = down;
            // The route is chosen at the press alone. A release whose press was never seen finds
            // false here and goes to the game.
            if (down) g_mouseToInterface[b] = !Input::pointerLocked();
            if (g_mouseToInterface[b])
                Input::queuePointer(
                    {id, down ? PointerPhase::Down : PointerPhase::Up,
                     Vector2(static_cast<float>(e.button.x), static_cast<float>(h - e.button.y))});
            else
                Input::queueMouseButton(b, down);
            // Cleared only after the release has been routed; any earlier and the interface would
            // miss it.
            if (!down) g_mouseToInterface[b] = false;
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Relative motion is queued whether or not the pointer is locked.
            Input::queueMouseMotion({static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
            Vector2 p(static_cast<float>(e.motion.x), static_cast<float>(h - e.motion.y));
            // The interface hears of movement only during a drag, once for each button it holds:
            // with left and right down, one motion queues a Move for -1 and another for -2.
            for (int b = 0; b < 3; ++b)
                if (g_mouseHeld[b] && g_mouseToInterface[b])
                    Input::queuePointer({-1 - b, PointerPhase::Move, p});
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For this event `which` is a device index; for the removal, button and axis events it
            // is an instance id.
            openPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            closePad(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (ours(e.cbutton.which))
                Input::queueGamepadButton(padButtonOf(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            if (!ours(e.caxis.which)) break;
            // The position in kSdlAxes is the GamepadAxis value, so the table and that enum must
            // keep the same order.
            for (size_t i = 0; i < std::size(kSdlAxes); ++i)
                if (kSdlAxes[i] == e.caxis.axis) {
                    const auto axis = static_cast<GamepadAxis>(i);
                    Input::queueGamepadAxis(axis, axisValue(axis, e.caxis.value));
                }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a press may claim a slot. A motion or release of an unknown finger gets a
            // negative slot and is dropped.
            bool down = e.type == SDL_FINGERDOWN;
            int slot = fingerSlot(e.tfinger.fingerId, down);
            if (slot < 0) break;
            PointerPhase phase = down                     ? PointerPhase::Down
                                 : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                          : PointerPhase::Move;
            // SDL gives finger positions as fractions of the window, from the top left. With w =
            // 1000 and h = 500, (0.25, 0.2) becomes (250, 400).
            Input::queuePointer({slot, phase, Vector2(e.tfinger.x * w, (1.0f - e.tfinger.y) * h)});
            // Freed after the Up is queued, so the slot can go to the next finger.
            if (e.type == SDL_FINGERUP) fingers()[static_cast<size_t>(slot)] = SDL_FingerID(-1);
            break;
        }
        default:
            break;
        }
    }
    // Runs after noticeLockLost and the events, so a lock the browser took away is also dropped in
    // SDL during this poll.
    applyPointerLock();
    SDL_ShowCursor(Input::pointerVisible() ? SDL_ENABLE : SDL_DISABLE);
    return open;
}

// `virtualOnly` is stored even when the layer is already running: it then filters pads opened from
// now on, while those already open stay. After a failure `started` remains false, so a later call
// tries again.
bool startGamepads(bool virtualOnly, std::string* error) {
    Pads& p = pads();
    p.virtualOnly = virtualOnly;
    if (p.started) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    p.started = true;
    return true;
}

// Works in three steps: create the device, open it as a joystick to set its state, then open it as
// a controller so that its events are accepted.
bool attachVirtualGamepad(std::string* error) {
    Pads& p = pads();
    if (p.virtualJoystick) return true;
    // Started here first, as in a headless run, only virtual pads count.
    if (!p.started && !startGamepads(true, error)) return false;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With the controller layer's own counts, a controller button or axis number serves directly
    // as the joystick's number when the state is set.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    p.virtualIndex = index;
    p.virtualJoystick = SDL_JoystickOpen(index);
    if (!p.virtualJoystick) {
        if (error) *error = SDL_GetError();
        // Undoes the attach, so that a later call starts from nothing.
        SDL_JoystickDetachVirtual(index);
        p.virtualIndex = -1;
        return false;
    }
    // Opened now, not at its plug-in event: a button set in the same frame must not be lost.
    openPad(index);
    // A virtual axis starts at the middle of its range: a trigger would read half pressed.
    setVirtualGamepadAxis(GamepadAxis::LeftTrigger, 0.0f);
    setVirtualGamepadAxis(GamepadAxis::RightTrigger, 0.0f);
    return true;
}

// Only the joystick handle is closed here. The controller stays in `open`, and in the count Input
// was given, until its removal event reaches closePad.
void detachVirtualGamepad() {
    Pads& p = pads();
    if (!p.virtualJoystick) return;
    SDL_JoystickClose(p.virtualJoystick);
    SDL_JoystickDetachVirtual(p.virtualIndex);
    p.virtualJoystick = nullptr;
    p.virtualIndex = -1;
}

bool virtualGamepadAttached() {
    return pads().virtualJoystick != nullptr;
}

// Input is not told directly: SDL turns the new state into a controller event, which a later
// pumpSdlEvents reads. Without a virtual pad the call does nothing.
void setVirtualGamepadButton(GamepadButton button, bool down) {
    const SDL_GameControllerButton b = sdlButtonOf(button);
    if (pads().virtualJoystick && b != SDL_CONTROLLER_BUTTON_INVALID)
        SDL_JoystickSetVirtualButton(pads().virtualJoystick, b, down ? 1 : 0);
}

void setVirtualGamepadAxis(GamepadAxis axis, float value) {
    // An axis past the end would index outside kSdlAxes, and a NaN would pass through the clamp to
    // lround, which has no defined result for it.
    if (!pads().virtualJoystick || axis >= GamepadAxis::Count || !std::isfinite(value)) return;
    // A trigger at 0 gives -32768 and at 1 gives 32767. LeftY at 1 gives -32767, which axisValue
    // turns back into 1 on the way in.
    float raw;
    if (isTrigger(axis)) // the controller layer reads a trigger's whole raw range as 0..1
        raw = std::clamp(value, 0.0f, 1.0f) * 65535.0f - 32768.0f;
    else
        raw = std::clamp(isVertical(axis) ? -value : value, -1.0f, 1.0f) * 32767.0f;
    SDL_JoystickSetVirtualAxis(pads().virtualJoystick, kSdlAxes[static_cast<size_t>(axis)],
                               static_cast<Sint16>(std::lround(raw)));
}

// The inverse of the conversion in pumpSdlEvents, so `screenHeight` must match the height given
// there: with 720, y = 700 is pushed as 20 and read back as 700.
void pushMouseMotion(Vector2 delta, Vector2 position, int screenHeight) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(std::lround(position.x));
    e.motion.y = screenHeight - static_cast<Sint32>(std::lround(position.y));
    e.motion.xrel = static_cast<Sint32>(std::lround(delta.x));
    e.motion.yrel = -static_cast<Sint32>(std::lround(delta.y));
    SDL_PushEvent(&e);
}

// Button numbers match the indices the pump derives: 1 is the right button, id -2, index 1. The
// event is routed like a real press, to the interface or the game by the lock at the time it is
// polled. Other numbers are ignored.
void pushMouseButton(int button, bool down, Vector2 position, int screenHeight) {
    static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (button < 0 || button > 2) return;
    SDL_Event e;
    // Zeroing also sets `which` to 0, so the pump does not take the event for a mouse event made
    // from a touch.
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = kButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(std::lround(position.x));
    e.button.y = screenHeight - static_cast<Sint32>(std::lround(position.y));
    SDL_PushEvent(&e);
}

} // namespace engine
