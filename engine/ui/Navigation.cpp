/*
 * Moves a focus between interface controls by pad or keyboard and shows it with a frame of four
 * thin images. Each update first drops a focus that can no longer be held, then turns the held
 * input into single steps, which either change a focused slider or go to move, and finally shows
 * or hides the frame. The same candidate test guards keeping, moving and submitting the focus, so
 * scope and interactability apply alike to all three. Focus, scope and frame are held as handles
 * and looked up again at each use.
 */
#include "engine/ui/Navigation.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <cmath>
#include <limits>

namespace engine::ui {
namespace {

// Fails when the control has no RectTransform or no screen rect; move then leaves it out, since it
// has no place to measure from.
bool centreOf(const Selectable& s, Vector2& out) {
    const auto* rt = s.gameObject().getComponent<RectTransform>();
    Rect r;
    if (!rt || !RectTransformUtility::screenRect(*rt, r)) return false;
    out = r.center();
    return true;
}

// Starts at the parent, so an object does not count as below itself; this is what keeps the scope
// object from taking the focus.
bool below(const GameObject& object, const GameObject& root) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

/// This frame's direction from the d-pad, the arrows and the left stick, on one axis; zero when none.
Vector2 heldDirection(bool& byKeys) {
    using engine::GamepadButton;
    Vector2 d(0.0f);
    if (Input::getGamepadButton(GamepadButton::DpadLeft)) d.x -= 1;
    if (Input::getGamepadButton(GamepadButton::DpadRight)) d.x += 1;
    if (Input::getGamepadButton(GamepadButton::DpadUp)) d.y += 1;
    if (Input::getGamepadButton(GamepadButton::DpadDown)) d.y -= 1;
    // The zero argument leaves the dead zone to the kStickTilt tests below. The larger tilt wins
    // and an exact diagonal goes to x, so the stick adds to one axis at most.
    const Vector2 stick = Input::gamepadStick(false, 0.0f);
    if (std::abs(stick.x) >= Navigation::kStickTilt && std::abs(stick.x) >= std::abs(stick.y))
        d.x += stick.x > 0 ? 1 : -1;
    if (std::abs(stick.y) >= Navigation::kStickTilt && std::abs(stick.y) > std::abs(stick.x))
        d.y += stick.y > 0 ? 1 : -1;
    Vector2 keys(0.0f);
    if (Input::getKey(Key::LeftArrow)) keys.x -= 1;
    if (Input::getKey(Key::RightArrow)) keys.x += 1;
    if (Input::getKey(Key::UpArrow)) keys.y += 1;
    if (Input::getKey(Key::DownArrow)) keys.y -= 1;
    // Set only when the arrows give a net direction; left and right held together cancel out and
    // leave the flag as it was.
    if (keys != Vector2(0.0f)) byKeys = true;
    d += keys;
    // One axis at a time: the stronger, horizontal on a tie.
    if (d.x != 0 && d.y != 0) d.y = 0;
    // Sources add up before this, so d-pad and stick both right make 2, cut back to 1 here.
    // Callers rely on each component being -1, 0 or 1, and update compares the result exactly with
    // the last one.
    return {d.x > 0 ? 1.0f : d.x < 0 ? -1.0f : 0.0f, d.y > 0 ? 1.0f : d.y < 0 ? -1.0f : 0.0f};
}

Image& frameEdge(GameObject& frame, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                 Vector2 size) {
    GameObject& edge = frame.scene().createObject(name);
    edge.setLayer(frame.layer());
    edge.transform().setParent(&frame.transform(), false);
    auto* rt = edge.addComponent<RectTransform>();
    rt->setAnchorMin(anchorMin);
    rt->setAnchorMax(anchorMax);
    rt->setPivot(pivot);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition({0, 0});
    auto* image = edge.addComponent<Image>();
    // Keeps the frame out of raycastAll's hits, so it does not take presses meant for the control
    // under it.
    image->raycastTarget = false;
    image->color = Color(1.0f, 0.82f, 0.18f, 1.0f);
    return *image;
}

} // namespace

Navigation::~Navigation() = default;

// A focus outside the new scope is dropped at once and nothing is chosen in its place; callers can
// follow with selectFirstIn.
void Navigation::setScope(GameObject* scope) {
    m_scope = scope;
    m_hasScope = scope != nullptr;
    if (Selectable* s = m_selected.get(); s && !candidate(*s)) m_selected = nullptr;
}

Selectable* Navigation::selected() const {
    return m_selected.get();
}

// Takes the control unchecked; the next update clears it if it is no candidate.
void Navigation::select(Selectable* control) {
    m_selected = control;
}

void Navigation::selectFirstIn(GameObject& root) {
    // The root's own control is skipped, and the focus stays as it was when no interactable
    // control is found.
    for (Selectable* s : root.getComponentsInChildren<Selectable>())
        if (&s->gameObject() != &root && s->isInteractable()) return select(s);
}

bool Navigation::candidate(const Selectable& s) const {
    if (!s.isInteractable() || s.isDestroying()) return false;
    if (!m_hasScope) return true;
    // m_hasScope is kept apart from the handle so that a scope object that is gone leaves no
    // candidates, instead of opening the focus to every control.
    const GameObject* scope = m_scope.get();
    return scope && below(s.gameObject(), *scope);
}

bool Navigation::move(Scene& scene, Vector2 dir) {
    Selectable* from = m_selected.get();
    Vector2 origin;
    // A focused control that is no candidate or has no screen rect counts as no focus, so the
    // search falls back to the top-left rule and `dir` goes unused.
    if (from && !(candidate(*from) && centreOf(*from, origin))) from = nullptr;
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : scene.findObjectsOfType<Selectable>()) {
        if (s == from || !candidate(*s)) continue;
        Vector2 c;
        if (!centreOf(*s, c)) continue;
        if (!from) {
            // No focus yet: the control nearest the top left of the screen.
            const float score = c.x - c.y;
            if (score < bestScore) bestScore = score, best = s;
            continue;
        }
        const Vector2 to = c - origin;
        // `along` is the distance in the wanted direction and `across` the distance to the side of
        // it; both are plain pixels because `dir` has length 1.
        const float along = glm::dot(to, dir);
        const float across = std::abs(to.x * dir.y - to.y * dir.x);
        // Only what lies that way (within about 60 degrees of it), never a far control off to the side.
        if (along <= 1.0f || across > 1.8f * along) continue;
        // Straight ahead beats a little nearer but off to the side.
        const float score = along + 2.0f * across;
        if (score < bestScore) bestScore = score, best = s;
    }
    if (!best) return false;
    m_selected = best;
    return true;
}

// Checks the candidate again, since the control may have been disabled since it was selected.
// Other kinds, such as a slider, do nothing here.
void Navigation::submit() {
    Selectable* s = m_selected.get();
    if (!s || !candidate(*s)) return;
    if (auto* button = dynamic_cast<Button*>(s))
        button->press();
    else if (auto* toggle = dynamic_cast<Toggle*>(s))
        toggle->setIsOn(!toggle->isOn());
}

void Navigation::update(Scene& scene, bool steer, float dt) {
    // Runs before the keys are read, so an arrow held in the same frame as a press sets the flag
    // again.
    for (const PointerEvent& e : Input::pointerEvents())
        if (e.phase == PointerPhase::Down) m_byKeys = false;
    if (Selectable* s = m_selected.get(); s && !candidate(*s)) m_selected = nullptr;
    if (steer) {
        const Vector2 held = heldDirection(m_byKeys);
        bool step = false;
        // A new direction steps at once and starts the long delay; a release only records zero.
        // Held on, it steps again after 0.4 s and then about every 0.12 s, at most once a frame.
        if (held != m_held) {
            m_held = held;
            step = held != Vector2(0.0f);
            m_repeatIn = kRepeatDelay;
        } else if (held != Vector2(0.0f)) {
            m_repeatIn -= dt;
            if (m_repeatIn <= 0.0f) {
                step = true;
                m_repeatIn = kRepeatInterval;
            }
        }
        auto* slider = dynamic_cast<Slider*>(m_selected.get());
        // A focused slider keeps left and right for itself, so only up and down lead away from it.
        // With a range of 0 to 5, each step changes the value by 0.5.
        if (step && slider && held.x != 0.0f) {
            slider->setValue(slider->value() + held.x * (slider->maxValue - slider->minValue) / 10.0f);
        } else if (step) {
            move(scene, held);
        }
        if (Input::getGamepadButtonDown(GamepadButton::A) || Input::getKeyDown(Key::Return)) {
            if (Input::getKeyDown(Key::Return)) m_byKeys = true;
            if (m_selected)
                submit();
            else
                move(scene, {0, 0});
        }
    }
    const InputDevice device = Input::lastDevice();
    showFrame(scene,
              steer && m_selected &&
                  (device == InputDevice::Gamepad || (device == InputDevice::KeyboardMouse && m_byKeys)));
}

void Navigation::showFrame(Scene& scene, bool visible) {
    GameObject* frame = m_frame.get();
    if (!visible) {
        if (frame && frame->activeSelf()) frame->setActive(false);
        return;
    }
    Selectable* s = m_selected.get();
    if (!frame) {
        frame = &scene.createObject("FocusFrame");
        m_frame = frame;
        frame->setLayer(s->gameObject().layer());
        frame->transform().setParent(&s->gameObject().transform(), false);
        auto* rt = frame->addComponent<RectTransform>();
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({1, 1});
        // The anchors span the whole control, so the size delta is pure margin: with a gap of 6, a
        // 200 by 50 control gets a 212 by 62 frame, 6 units out on each side.
        rt->setSizeDelta({2 * kFrameGap, 2 * kFrameGap});
        rt->setAnchoredPosition({0, 0});
        // Each edge is anchored along one side of the frame with its pivot on that side, so it
        // stretches with the frame and its thickness grows inwards.
        frameEdge(*frame, "Left", {0, 0}, {0, 1}, {0, 0.5f}, {kFrameWidth, 0});
        frameEdge(*frame, "Right", {1, 0}, {1, 1}, {1, 0.5f}, {kFrameWidth, 0});
        frameEdge(*frame, "Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, kFrameWidth});
        frameEdge(*frame, "Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, kFrameWidth});
    }
    // One frame is reused and moved under the newly focused control, where its anchors fit it to
    // the new size. The edges are separate objects, so each needs the new layer too.
    if (frame->transform().parent() != &s->gameObject().transform()) {
        frame->transform().setParent(&s->gameObject().transform(), false);
        frame->setLayer(s->gameObject().layer());
        for (Transform* c : frame->transform().children())
            c->gameObject().setLayer(s->gameObject().layer());
    }
    if (!frame->activeSelf()) frame->setActive(true);
}

} // namespace engine::ui
