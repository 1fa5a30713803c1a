#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"
#include "engine/ui/PointerEventData.h"

#include <map>
#include <memory>
#include <vector>

namespace engine {
struct PointerEvent;
}

namespace engine::ui {

class Navigation;
class Selectable;

/// Routes this frame's pointer events to the interface; a scene needs one, active and enabled, for its
/// canvases to take pointers (the first one routes when there are several). Each pointer is routed on its
/// own, in the order its events arrived, so several fingers press and drag at once:
/// - A press goes to the topmost raycast target under it and bubbles up to the nearest object, itself
///   included, that handles pointer down (or, failing that, click); that object took the press.
/// - The drags go to the object that took the press when it handles drags, else to the nearest drag
///   handler above the pressed target. Dragging begins once the pointer is `pixelDragThreshold` px from
///   where it went down (a handler of initializePotentialDrag may waive that); the begin-drag move is also
///   the first drag. A drag that begins on another object than the one that took the press sends that
///   one its up at once, and the release is then no click.
/// - The release goes, as up, to the object that took the press wherever it is, then as a click when it
///   happens over that same object (its nearest click handler), then as end-drag to the dragged object.
/// Every event that reaches an object reaches each of its active, enabled components that handle it.
/// Moves of pointers that are not pressed (hover) are not routed. Before the pointers, the pad and the
/// arrow keys steer a focus over the controls (see Navigation). Owned by its object.
class EventSystem final : public Component {
    GW_REFLECT(EventSystem);
    EventSystem();
    ~EventSystem() override;

    /// Distance from the press, px, at which a drag begins.
    int pixelDragThreshold = 10;
    /// The pad and the arrow keys move a focus over the controls and A or Return presses it.
    bool sendNavigationEvents = true;

    /// The routing event system of the open scene, or null.
    static EventSystem* current();

    /// Routes events in order (the interface system calls this once a frame with Input's events).
    void process(const std::vector<PointerEvent>& events);
    /// The state of a pressed pointer, or null when it is up.
    const PointerEventData* pointer(int pointerId) const;
    /// A raycast target of some canvas lies under the pointer (pressed, or held as reported by Input).
    bool isPointerOverGameObject(int pointerId = -1) const;

    /// The control with the pad's and keys' focus, or null; focusing one from code.
    Selectable* selected() const;
    void setSelected(Selectable* control);
    /// Focuses the first interactable control below `root`.
    void selectFirstIn(GameObject& root);
    /// Only controls below `scope` take the focus (null: every control of the scene).
    void setNavigationScope(GameObject* scope);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void press(int id, Vector2 position);
    void move(PointerEventData& data, Vector2 position);
    void release(int id, Vector2 position);

    std::map<int, PointerEventData> m_pointers;
    std::unique_ptr<Navigation> m_navigation;
};

} // namespace engine::ui
