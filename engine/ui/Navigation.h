#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Scene;
} // namespace engine

namespace engine::ui {

class Selectable;

/// The interface's focus for pads and keys: the d-pad, the left stick or the arrow keys move it to the
/// nearest control that way on screen (over every active, interactable control, or those below a scope),
/// A or Return presses the focused one (a toggle flips), left and right step a focused slider by a tenth.
/// A frame around the focused control shows it while a pad or the arrows are in use. Owned by the event
/// system, which steers it once a frame before routing pointers.
class Navigation {
public:
    /// Time a held direction waits before it repeats, then between repeats, s.
    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatInterval = 0.12f;
    /// Stick tilt (0..1) that counts as a direction.
    static constexpr float kStickTilt = 0.5f;
    /// Focus frame: line thickness and gap around the control, in the control's own units.
    static constexpr float kFrameWidth = 8.0f;
    static constexpr float kFrameGap = 6.0f;

    Navigation() = default;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;
    ~Navigation();

    /// Only controls below `scope` (not the scope itself) take the focus; null: every control.
    void setScope(GameObject* scope);
    /// The focused control, or null.
    Selectable* selected() const;
    void select(Selectable* control);
    /// Focuses the first control below `root` in hierarchy order, if any.
    void selectFirstIn(GameObject& root);
    /// Moves the focus to the nearest control in `direction` (screen axes, y up); with no focus yet,
    /// focuses the first control. False when there is nothing that way.
    bool move(Scene& scene, Vector2 direction);
    /// Presses the focused control.
    void submit();
    /// Reads this frame's pad and keys and steers the focus (`steer` false: only keeps the frame right).
    void update(Scene& scene, bool steer, float deltaSeconds);

private:
    bool candidate(const Selectable& control) const;
    void showFrame(Scene& scene, bool visible);

    Handle<Selectable> m_selected;
    Handle<GameObject> m_scope;
    bool m_hasScope = false;
    Handle<GameObject> m_frame;
    Vector2 m_held{0.0f};
    float m_repeatIn = 0.0f;
    bool m_byKeys = false;
};

} // namespace engine::ui
