/*
 * Buffers key, mouse, pad and pointer changes and turns them into one steady picture of input per
 * frame. The queue functions only append to a shared static State; beginFrame then replays each
 * queue in order, works out held, down and up flags, and last moves the smoothed key axes. The
 * getters read that State, so input queued during a frame stays unseen until the next beginFrame.
 * Pointer lock and visibility skip the queues and change at once.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace engine {
namespace {

constexpr size_t kKeys = static_cast<size_t>(Key::Count);

// One named axis with two keys for each direction; value is the smoothed reading, which beginFrame
// carries over from frame to frame.
struct Axis {
    const char* name;
    Key negative, positive, altNegative, altPositive;
    float value = 0.0f;
};

// Gravity and sensitivity in units per second; values under the dead zone read as 0.
constexpr float kGravity = 3.0f;
// At 3 per second a held key takes the axis from 0 to 1 in a third of a second.
constexpr float kSensitivity = 3.0f;
constexpr float kDead = 0.001f;

struct QueuedKey {
    Key key;
    bool down;
};

constexpr size_t kPadButtons = static_cast<size_t>(GamepadButton::Count);
constexpr size_t kPadAxes = static_cast<size_t>(GamepadAxis::Count);

// A pad use that counts as picking the pad up: a button, or an axis this far from rest.
constexpr float kPadUseTilt = 0.5f;

// The kind decides what index means: a button, an axis, or for Count the number of connected pads,
// which leaves value unused.
struct QueuedPad {
    enum Kind { Button, Axis, Count } kind;
    int index;
    float value;
};

// The held arrays last from frame to frame, while the down and up arrays are cleared at the start
// of each beginFrame.
struct State {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, kPadButtons> padHeld{}, padDown{}, padUp{};
    std::array<float, kPadAxes> padAxes{};
    int pads = 0;
    std::vector<QueuedPad> padQueue;
    Vector2 mouseDelta{0.0f}, mouseDeltaQueue{0.0f};
    // Kept apart from the summed motion, since movements that cancel out to 0 still count as using
    // the mouse.
    bool mouseMoved = false;
    struct QueuedButton {
        int button;
        bool down;
    };
    std::vector<QueuedButton> mouseButtonQueue;
    InputDevice device = InputDevice::Touch;
    std::vector<QueuedKey> keyQueue;
    std::vector<PointerEvent> pointerQueue, pointerEvents, active;
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{}, mouseDownLocked{};
    Vector2 mouse{0.0f};
    bool locked = false, visible = true;
    std::array<Axis, 2> axes{{{"Horizontal", Key::LeftArrow, Key::RightArrow, Key::A, Key::D},
                              {"Vertical", Key::DownArrow, Key::UpArrow, Key::S, Key::W}}};
};

State& st() {
    static State s;
    return s;
}

size_t idx(Key k) {
    return static_cast<size_t>(k);
}

Axis* findAxis(std::string_view name) {
    for (Axis& a : st().axes)
        if (name == a.name) return &a;
    return nullptr;
}

// Opposite keys held together cancel out: 1 - 1 = 0.
float rawOf(const Axis& a) {
    const State& s = st();
    bool neg = s.held[idx(a.negative)] || s.held[idx(a.altNegative)];
    bool pos = s.held[idx(a.positive)] || s.held[idx(a.altPositive)];
    return (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
}

// The left stick's share of a named axis: "Horizontal" its x, "Vertical" its y.
float stickOf(const Axis& a) {
    // The axis is recognised by its negative key, not its name: with another key there,
    // "Horizontal" would read the stick's y.
    const Vector2 v = Input::gamepadStick(false);
    return a.negative == Key::LeftArrow ? v.x : v.y;
}

// Indexed by Key value in both lookup directions, so the names must stay in the order of the enum.
const char* const kNames[kKeys] = {
    "unknown", "a",          "b",           "c",         "d",          "e",         "f",        "g",     "h",
    "i",       "j",          "k",           "l",         "m",          "n",         "o",        "p",     "q",
    "r",       "s",          "t",           "u",         "v",          "w",         "x",        "y",     "z",
    "0",       "1",          "2",           "3",         "4",          "5",         "6",        "7",     "8",
    "9",       "space",      "escape",      "return",    "tab",        "backspace", "left",     "right", "up",
    "down",    "left shift", "right shift", "left ctrl", "right ctrl", "left alt",  "right alt"};

// Same order as GamepadButton, because gamepadButtonFromName casts the index found here straight
// to the enum.
const char* const kPadButtonNames[kPadButtons] = {"a",
                                                  "b",
                                                  "x",
                                                  "y",
                                                  "back",
                                                  "guide",
                                                  "start",
                                                  "leftstick",
                                                  "rightstick",
                                                  "leftshoulder",
                                                  "rightshoulder",
                                                  "dpup",
                                                  "dpdown",
                                                  "dpleft",
                                                  "dpright"};
const char* const kPadAxisNames[kPadAxes] = {"leftx",  "lefty",       "rightx",
                                             "righty", "lefttrigger", "righttrigger"};

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// which a plain char can hold.
std::string lowered(std::string_view name) {
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Rescales the length and keeps the direction. With a dead zone of 0.2, a tilt of 0.6 gives (0.6 -
// 0.2) / 0.8 = 0.5; a corner tilt of (1, 1) is capped at length 1.
Vector2 deadZoned(Vector2 v, float deadZone) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // The second test covers a dead zone of 0, where a centred stick would otherwise divide by
    // zero below.
    if (len <= deadZone || len <= 0.0f) return Vector2(0.0f);
    const float scaled = std::min((len - deadZone) / (1.0f - deadZone), 1.0f);
    return v * (scaled / len);
}

// Sets the edge flags but never clears them, so a press and release applied in one frame leave
// both down and up true with held false. Repeating the current state sets neither.
void setButton(bool& held, bool& down, bool& up, bool isDown) {
    if (isDown && !held) down = true;
    if (!isDown && held) up = true;
    held = isDown;
}

} // namespace

bool Input::getKey(Key k) {
    return st().held[idx(k)];
}
bool Input::getKeyDown(Key k) {
    return st().down[idx(k)];
}
bool Input::getKeyUp(Key k) {
    return st().up[idx(k)];
}

// A key value still falling back after release also hides the stick, for up to about a third of a
// second.
float Input::getAxis(std::string_view name) {
    Axis* a = findAxis(name);
    if (!a) return 0.0f;
    // Keys first; a stick reads as it is held, already smooth.
    return a->value != 0.0f ? a->value : stickOf(*a);
}

// Reads the keys alone; the stick has no part in it.
float Input::getAxisRaw(std::string_view name) {
    Axis* a = findAxis(name);
    return a ? rawOf(*a) : 0.0f;
}

bool Input::getMouseButton(int b) {
    return b >= 0 && b < 3 && st().mouseHeld[static_cast<size_t>(b)];
}
bool Input::getMouseButtonDown(int b) {
    return b >= 0 && b < 3 && st().mouseDown[static_cast<size_t>(b)];
}
bool Input::getMouseButtonUp(int b) {
    return b >= 0 && b < 3 && st().mouseUp[static_cast<size_t>(b)];
}
Vector2 Input::mousePosition() {
    return st().mouse;
}
// Set only from the queueMouseButton path; a press arriving as a pointer event sets
// getMouseButtonDown but not this.
bool Input::getMouseButtonDownForGame(int b) {
    return b >= 0 && b < 3 && st().mouseDownLocked[static_cast<size_t>(b)];
}
Vector2 Input::mouseDelta() {
    return st().mouseDelta;
}

bool Input::getGamepadButton(GamepadButton b) {
    return b < GamepadButton::Count && st().padHeld[static_cast<size_t>(b)];
}
bool Input::getGamepadButtonDown(GamepadButton b) {
    return b < GamepadButton::Count && st().padDown[static_cast<size_t>(b)];
}
bool Input::getGamepadButtonUp(GamepadButton b) {
    return b < GamepadButton::Count && st().padUp[static_cast<size_t>(b)];
}
float Input::getGamepadAxis(GamepadAxis a) {
    return a < GamepadAxis::Count ? st().padAxes[static_cast<size_t>(a)] : 0.0f;
}

Vector2 Input::gamepadStick(bool right, float deadZone) {
    const State& s = st();
    // The y axis is found at x + 1, so each stick's Y must directly follow its X in GamepadAxis.
    const size_t x = static_cast<size_t>(right ? GamepadAxis::RightX : GamepadAxis::LeftX);
    // Capping the dead zone at 0.99 keeps the divisor 1 - deadZone in deadZoned above zero.
    return deadZoned({s.padAxes[x], s.padAxes[x + 1]}, std::clamp(deadZone, 0.0f, 0.99f));
}

bool Input::gamepadConnected() {
    return st().pads > 0;
}
InputDevice Input::lastDevice() {
    return st().device;
}

// Returns a reference into the shared state; the next beginFrame replaces the contents, so copy
// what has to outlive the frame.
const std::vector<PointerEvent>& Input::pointerEvents() {
    return st().pointerEvents;
}
const std::vector<PointerEvent>& Input::activePointers() {
    return st().active;
}

bool Input::pointerLocked() {
    return st().locked;
}
void Input::setPointerLocked(bool locked) {
    st().locked = locked;
}
bool Input::pointerVisible() {
    return st().visible;
}
void Input::setPointerVisible(bool visible) {
    st().visible = visible;
}

// beginFrame indexes its arrays with the queued key unchecked, so Count, one past the last slot,
// must be dropped here.
void Input::queueKey(Key key, bool down) {
    if (key != Key::Unknown && key != Key::Count) st().keyQueue.push_back({key, down});
}

void Input::queuePointer(PointerEvent e) {
    st().pointerQueue.push_back(e);
}

// Motions add up until the next beginFrame, however many arrive.
void Input::queueMouseMotion(Vector2 delta) {
    st().mouseDeltaQueue += delta;
    st().mouseMoved = true;
}

void Input::queueMouseButton(int button, bool down) {
    if (button >= 0 && button < 3) st().mouseButtonQueue.push_back({button, down});
}

void Input::queueGamepadButton(GamepadButton b, bool down) {
    if (b < GamepadButton::Count)
        st().padQueue.push_back({QueuedPad::Button, static_cast<int>(b), down ? 1.0f : 0.0f});
}

void Input::queueGamepadAxis(GamepadAxis a, float value) {
    // NaN would pass through std::clamp unchanged, so non-finite values are dropped first.
    if (a >= GamepadAxis::Count || !std::isfinite(value)) return;
    const bool trigger = a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
    st().padQueue.push_back(
        {QueuedPad::Axis, static_cast<int>(a), std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f)});
}

// Shares the queue with buttons and axes so that a disconnect takes effect in its right place
// among them.
void Input::queueGamepadCount(int connected) {
    st().padQueue.push_back({QueuedPad::Count, std::max(connected, 0), 0.0f});
}

// Queues are applied by type, not by arrival across types: keys, mouse motion, mouse buttons,
// pads, then pointers. When several devices were used in one frame, the one handled last here
// becomes the last device.
void Input::beginFrame(float dt) {
    State& s = st();
    s.down.fill(false);
    s.up.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.mouseDownLocked.fill(false);
    s.padDown.fill(false);
    s.padUp.fill(false);
    // Replaying each change keeps short taps: down then up in one frame sets both flags. A
    // repeated down for a held key sets nothing.
    for (const QueuedKey& q : s.keyQueue) {
        if (q.key != Key::Escape) s.device = InputDevice::KeyboardMouse;
        bool& held = s.held[idx(q.key)];
        if (q.down && !held) s.down[idx(q.key)] = true;
        if (!q.down && held) s.up[idx(q.key)] = true;
        held = q.down;
    }
    s.keyQueue.clear();

    s.mouseDelta = s.mouseDeltaQueue;
    s.mouseDeltaQueue = Vector2(0.0f);
    if (s.mouseMoved) s.device = InputDevice::KeyboardMouse;
    s.mouseMoved = false;
    for (const State::QueuedButton& q : s.mouseButtonQueue) {
        const size_t b = static_cast<size_t>(q.button);
        // Must run before setButton, which overwrites the held flag tested here.
        if (q.down && !s.mouseHeld[b]) s.mouseDownLocked[b] = true;
        setButton(s.mouseHeld[b], s.mouseDown[b], s.mouseUp[b], q.down);
        s.device = InputDevice::KeyboardMouse;
    }
    s.mouseButtonQueue.clear();

    for (const QueuedPad& q : s.padQueue) {
        const size_t i = static_cast<size_t>(q.index);
        if (q.kind == QueuedPad::Button) {
            setButton(s.padHeld[i], s.padDown[i], s.padUp[i], q.value != 0.0f);
            // Only a press marks the pad as in use; a release does not.
            if (q.value != 0.0f) s.device = InputDevice::Gamepad;
        } else if (q.kind == QueuedPad::Axis) {
            s.padAxes[i] = q.value;
            if (std::abs(q.value) >= kPadUseTilt) s.device = InputDevice::Gamepad;
        } else {
            // For this kind, index carries the pad count.
            s.pads = q.index;
            if (s.pads == 0) {
                // A pad pulled out lets go of everything it held.
                for (size_t b = 0; b < kPadButtons; ++b)
                    setButton(s.padHeld[b], s.padDown[b], s.padUp[b], false);
                s.padAxes.fill(0.0f);
            }
        }
    }
    s.padQueue.clear();

    // After the swap pointerQueue holds last frame's events, so the clear has to come second.
    s.pointerEvents.swap(s.pointerQueue);
    s.pointerQueue.clear();
    for (const PointerEvent& e : s.pointerEvents) {
        auto it = std::find_if(s.active.begin(), s.active.end(),
                               [&](const PointerEvent& a) { return a.id == e.id; });
        // An Up for an id that is not active changes nothing in the active list.
        if (e.phase == PointerPhase::Up) {
            if (it != s.active.end()) s.active.erase(it);
        } else if (it != s.active.end()) {
            // Also reached by a second Down for an active id, which moves the entry instead of
            // adding a duplicate.
            it->position = e.position;
        } else if (e.phase == PointerPhase::Down) {
            // Only a Down adds an entry, so a mouse moving with no button held never becomes an
            // active pointer.
            s.active.push_back(e);
        }
        if (e.id >= 0 && e.phase == PointerPhase::Down) s.device = InputDevice::Touch;
        if (e.id < 0) {
            s.mouse = e.position;
            if (e.phase == PointerPhase::Down) s.device = InputDevice::KeyboardMouse;
            // Ids -1, -2 and -3 map to buttons 0, 1 and 2: for -3, -(-3) - 1 = 2. A lower id would
            // index past the arrays, so it only moves the mouse position.
            if (e.id >= -3 && e.phase != PointerPhase::Move) {
                size_t b = static_cast<size_t>(-e.id - 1);
                bool isDown = e.phase == PointerPhase::Down;
                if (isDown && !s.mouseHeld[b]) s.mouseDown[b] = true;
                if (!isDown && s.mouseHeld[b]) s.mouseUp[b] = true;
                s.mouseHeld[b] = isDown;
            }
        }
    }

    for (Axis& a : s.axes) {
        // Comes after the key queue, so a key pressed this frame already moves its axis.
        float target = rawOf(a);
        if (target != 0.0f) {
            // Snap: pressing the opposite way starts again from 0.
            if (a.value * target < 0.0f) a.value = 0.0f;
            // With dt 0.02 the step is 3 * 0.02 = 0.06.
            a.value = math::moveTowards(a.value, target, kSensitivity * dt);
        } else {
            // Also taken when opposite keys cancel out, so the axis glides back to 0 rather than
            // jumping.
            a.value = math::moveTowards(a.value, 0.0f, kGravity * dt);
        }
        // An exact 0 is what lets getAxis hand over to the stick.
        if (std::abs(a.value) < kDead) a.value = 0.0f;
    }
}

// Also drops input still queued, unlocks and shows the pointer, and sets the last device back to
// Touch.
void Input::reset() {
    st() = State{};
}

Key Input::keyFromName(std::string_view name) {
    const std::string lower = lowered(name);
    for (size_t i = 1; i < kKeys; ++i)
        if (lower == kNames[i]) return static_cast<Key>(i);
    // Common alternative spellings.
    if (lower == "enter") return Key::Return;
    if (lower == "esc") return Key::Escape;
    if (lower == "leftarrow") return Key::LeftArrow;
    if (lower == "rightarrow") return Key::RightArrow;
    if (lower == "uparrow") return Key::UpArrow;
    if (lower == "downarrow") return Key::DownArrow;
    return Key::Unknown;
}

// Values outside the table give "unknown".
std::string Input::keyName(Key key) {
    return kNames[idx(key) < kKeys ? idx(key) : 0];
}

// The Count returned for no match is harmless to pass on: the button getters read it as false and
// queueGamepadButton ignores it.
GamepadButton Input::gamepadButtonFromName(std::string_view name) {
    const std::string lower = lowered(name);
    for (size_t i = 0; i < kPadButtons; ++i)
        if (lower == kPadButtonNames[i]) return static_cast<GamepadButton>(i);
    return GamepadButton::Count;
}

// Relies on kPadAxisNames following the order of GamepadAxis; getGamepadAxis reads the no-match
// result Count as 0.
GamepadAxis Input::gamepadAxisFromName(std::string_view name) {
    const std::string lower = lowered(name);
    for (size_t i = 0; i < kPadAxes; ++i)
        if (lower == kPadAxisNames[i]) return static_cast<GamepadAxis>(i);
    return GamepadAxis::Count;
}

} // namespace engine
