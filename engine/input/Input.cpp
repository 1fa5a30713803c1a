/*
 * Turns queued key and pointer changes into per-frame input state held in one static object.
 * queueKey and queuePointer only append; beginFrame consumes both queues, works out the presses
 * and releases of this frame, and then smooths the axes from the updated keys. The getters read
 * that result, so a queued change stays invisible until the next beginFrame.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine {
namespace {

constexpr size_t kKeys = static_cast<size_t>(Key::Count);

struct Axis {
    const char* name;
    Key negative, positive, altNegative, altPositive;
    float value = 0.0f;
};

// Gravity and sensitivity in units per second; values under the dead zone read as 0.
constexpr float kGravity = 3.0f;
constexpr float kSensitivity = 3.0f;
constexpr float kDead = 0.001f;

struct QueuedKey {
    Key key;
    bool down;
};

// `held` arrays persist across frames, while `down` and `up` last for one. `active` keeps one
// entry per pressed pointer, whereas pointerEvents is the raw list for the current frame.
struct State {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::vector<QueuedKey> keyQueue;
    std::vector<PointerEvent> pointerQueue, pointerEvents, active;
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    Vector2 mouse{0.0f};
    bool locked = false, visible = true;
    std::array<Axis, 2> axes{{{"Horizontal", Key::LeftArrow, Key::RightArrow, Key::A, Key::D},
                              {"Vertical", Key::DownArrow, Key::UpArrow, Key::S, Key::W}}};
};

State& st() {
    static State s;
    return s;
}

size_t idx(Key k) { return static_cast<size_t>(k); }

Axis* findAxis(std::string_view name) {
    for (Axis& a : st().axes)
        if (name == a.name) return &a;
    return nullptr;
}

// Opposite keys held together cancel to 0; the two keys of one side count once.
float rawOf(const Axis& a) {
    const State& s = st();
    bool neg = s.held[idx(a.negative)] || s.held[idx(a.altNegative)];
    bool pos = s.held[idx(a.positive)] || s.held[idx(a.altPositive)];
    return (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
}

// Indexed by the Key value, so the order must match the enum exactly; a key added there needs its
// name at the same place here.
const char* const kNames[kKeys] = {
    "unknown", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
    "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "space", "escape", "return",
    "tab", "backspace", "left", "right", "up", "down", "left shift", "right shift", "left ctrl", "right ctrl",
    "left alt", "right alt"};

} // namespace

bool Input::getKey(Key k) { return st().held[idx(k)]; }
bool Input::getKeyDown(Key k) { return st().down[idx(k)]; }
bool Input::getKeyUp(Key k) { return st().up[idx(k)]; }

float Input::getAxis(std::string_view name) {
    Axis* a = findAxis(name);
    return a ? a->value : 0.0f;
}

float Input::getAxisRaw(std::string_view name) {
    Axis* a = findAxis(name);
    return a ? rawOf(*a) : 0.0f;
}

// The range test comes first, so a button outside 0 to 2 reads as not pressed instead of indexing
// past the array.
bool Input::getMouseButton(int b) { return b >= 0 && b < 3 && st().mouseHeld[static_cast<size_t>(b)]; }
bool Input::getMouseButtonDown(int b) { return b >= 0 && b < 3 && st().mouseDown[static_cast<size_t>(b)]; }
bool Input::getMouseButtonUp(int b) { return b >= 0 && b < 3 && st().mouseUp[static_cast<size_t>(b)]; }
Vector2 Input::mousePosition() { return st().mouse; }

const std::vector<PointerEvent>& Input::pointerEvents() { return st().pointerEvents; }
const std::vector<PointerEvent>& Input::activePointers() { return st().active; }

bool Input::pointerLocked() { return st().locked; }
void Input::setPointerLocked(bool locked) { st().locked = locked; }
bool Input::pointerVisible() { return st().visible; }
void Input::setPointerVisible(bool visible) { st().visible = visible; }

// Key::Count is one past the end of the state arrays, so it must not reach beginFrame, which
// indexes them unchecked.
void Input::queueKey(Key key, bool down) {
    if (key != Key::Unknown && key != Key::Count) st().keyQueue.push_back({key, down});
}

void Input::queuePointer(PointerEvent e) { st().pointerQueue.push_back(e); }

void Input::beginFrame(float dt) {
    State& s = st();
    s.down.fill(false);
    s.up.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    for (const QueuedKey& q : s.keyQueue) {
        bool& held = s.held[idx(q.key)];
        // Edges compare against the state left by the previous queued change. A press and release
        // within one frame therefore set both down and up and leave the key not held, while a
        // repeated press sets nothing.
        if (q.down && !held) s.down[idx(q.key)] = true;
        if (!q.down && held) s.up[idx(q.key)] = true;
        held = q.down;
    }
    s.keyQueue.clear();

    // After the swap the queue holds last frame's events, so it is cleared; both vectors keep
    // their storage for reuse.
    s.pointerEvents.swap(s.pointerQueue);
    s.pointerQueue.clear();
    for (const PointerEvent& e : s.pointerEvents) {
        auto it = std::find_if(s.active.begin(), s.active.end(), [&](const PointerEvent& a) { return a.id == e.id; });
        if (e.phase == PointerPhase::Up) {
            if (it != s.active.end()) s.active.erase(it);
        } else if (it != s.active.end()) {
            // A repeated Down for a pointer already tracked also lands here and only moves it, so
            // ids stay unique in `active`. A Move for an untracked pointer adds nothing.
            it->position = e.position;
        } else if (e.phase == PointerPhase::Down) {
            s.active.push_back(e);
        }
        // Negative ids are the mouse; touches leave the mouse position and buttons alone.
        if (e.id < 0) {
            s.mouse = e.position;
            if (e.id >= -3 && e.phase != PointerPhase::Move) {
                // Maps ids -1, -2 and -3 to indices 0, 1 and 2.
                size_t b = static_cast<size_t>(-e.id - 1);
                bool isDown = e.phase == PointerPhase::Down;
                if (isDown && !s.mouseHeld[b]) s.mouseDown[b] = true;
                if (!isDown && s.mouseHeld[b]) s.mouseUp[b] = true;
                s.mouseHeld[b] = isDown;
            }
        }
    }

    for (Axis& a : s.axes) {
        float target = rawOf(a);
        if (target != 0.0f) {
            // Snap: pressing the opposite way starts again from 0.
            if (a.value * target < 0.0f) a.value = 0.0f;
            // At a frame time of 0.02 s each step is 0.06, so an axis goes from 0 to 1 in 17
            // frames. Reversing from 0.8 drops to 0 first and reads -0.06 in that same frame.
            a.value = math::moveTowards(a.value, target, kSensitivity * dt);
        } else {
            a.value = math::moveTowards(a.value, 0.0f, kGravity * dt);
        }
        if (std::abs(a.value) < kDead) a.value = 0.0f;
    }
}

// Also discards changes still queued, unlocks the pointer and makes it visible.
void Input::reset() { st() = State{}; }

Key Input::keyFromName(std::string_view name) {
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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

// Values outside the table share the "unknown" entry at index 0.
std::string Input::keyName(Key key) { return kNames[idx(key) < kKeys ? idx(key) : 0]; }

} // namespace engine
