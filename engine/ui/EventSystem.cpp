/*
 * Turns down, move and up events into handler calls on scene objects, keeping one PointerEventData
 * per held pointer from its press to its release. The press picks the objects that take the press
 * and the drag; later moves and the release go to those recorded objects, whatever lies under the
 * pointer by then. Each step raycasts through the scene's InterfaceSystem and updates the
 * pointer's data before calling handlers, which receive that same data and may change it. Focus by
 * pad and keys is left to the Navigation object.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/PointerHandlers.h"

#include <algorithm>

namespace engine::ui {

GW_DEFINE_TYPE(EventSystem)
void EventSystem::reflect(TypeBuilder<EventSystem>& b) {
    b.field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .atLeast(0)
        .field("sendNavigationEvents", &EventSystem::sendNavigationEvents);
}

namespace {

// Handler interfaces are separate from Component, so they are found by dynamic_cast. The test for
// active, enabled and not being destroyed matches the one in execute; keep them alike, or an
// object could be chosen that then gets no call.
template <class H>
bool handles(const GameObject& object) {
    for (const auto& c : object.components())
        if (!c->isDestroying() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

/// The object itself or its nearest ancestor with a component that handles H.
template <class H>
GameObject* handlerInParents(GameObject* start) {
    // A null start skips the loop and gives null, so a press on empty space needs no check by the
    // caller.
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent())
        if (handles<H>(t->gameObject())) return &t->gameObject();
    return nullptr;
}

/// Calls every active, enabled component of `target` that handles H. Handlers may add or remove
/// components, so the list is taken first and each entry checked again before its call.
template <class H, class Fn>
void execute(GameObject* target, Fn&& call) {
    if (!target) return;
    std::vector<Handle<Component>> list;
    for (const auto& c : target->components())
        if (dynamic_cast<H*>(c.get())) list.emplace_back(c.get());
    for (const Handle<Component>& h : list) {
        Component* c = h.get();
        if (!c || c->isDestroying() || !c->isActiveAndEnabled()) continue;
        call(*dynamic_cast<H*>(c));
    }
}

// Relies on raycastAll putting the topmost hit first. With no hit the result is a default one,
// which callers read as no object.
RaycastResult topmost(InterfaceSystem& system, Vector2 position) {
    std::vector<RaycastResult> hits = system.raycastAll(position);
    return hits.empty() ? RaycastResult{} : hits.front();
}

} // namespace

EventSystem::EventSystem() : m_navigation(std::make_unique<Navigation>()) {}
EventSystem::~EventSystem() = default;

EventSystem* EventSystem::current() {
    Scene* scene = SceneManager::instance().activeScene();
    InterfaceSystem* system = scene ? scene->findSystem<InterfaceSystem>() : nullptr;
    return system ? system->currentEventSystem() : nullptr;
}

void EventSystem::onEnable() {
    gameObject().scene().system<InterfaceSystem>().add(*this);
}

void EventSystem::onDisable() {
    // Held pointers are forgotten without an up or end-drag call. Later moves and releases with
    // their ids find no entry and are ignored.
    m_pointers.clear();
    if (auto* s = gameObject().scene().findSystem<InterfaceSystem>()) s->remove(*this);
}

const PointerEventData* EventSystem::pointer(int id) const {
    auto it = m_pointers.find(id);
    return it == m_pointers.end() ? nullptr : &it->second;
}

// Raycasts anew rather than using the stored hit. A pressed pointer is tested at its recorded
// position, another one at the position Input reports, and an unknown id gives false.
bool EventSystem::isPointerOverGameObject(int id) const {
    InterfaceSystem& system = gameObject().scene().system<InterfaceSystem>();
    if (const PointerEventData* p = pointer(id)) return !system.raycastAll(p->position).empty();
    for (const PointerEvent& p : Input::activePointers())
        if (p.id == id) return !system.raycastAll(p.position).empty();
    return false;
}

Selectable* EventSystem::selected() const {
    return m_navigation->selected();
}
void EventSystem::setSelected(Selectable* control) {
    m_navigation->select(control);
}
void EventSystem::selectFirstIn(GameObject& root) {
    m_navigation->selectFirstIn(root);
}
void EventSystem::setNavigationScope(GameObject* scope) {
    m_navigation->setScope(scope);
}

void EventSystem::process(const std::vector<PointerEvent>& events) {
    // Called even when navigation events are off; the flag is passed on for Navigation to act on.
    m_navigation->update(gameObject().scene(), sendNavigationEvents, Time::deltaTime());
    for (const PointerEvent& e : events) {
        switch (e.phase) {
        case PointerPhase::Down:
            press(e.id, e.position);
            break;
        case PointerPhase::Move:
            // Only pressed pointers have an entry, so hover moves end here.
            if (auto it = m_pointers.find(e.id); it != m_pointers.end()) move(it->second, e.position);
            break;
        case PointerPhase::Up:
            release(e.id, e.position);
            break;
        }
    }
}

void EventSystem::press(int id, Vector2 position) {
    // A second press of a pointer we still hold means its release was lost: release it first.
    if (auto it = m_pointers.find(id); it != m_pointers.end()) release(id, it->second.position);
    InterfaceSystem& system = gameObject().scene().system<InterfaceSystem>();
    // References into a std::map stay valid when other ids are added or erased, so handling one
    // pointer does not disturb another's data.
    PointerEventData& data = m_pointers[id];
    data.pointerId = id;
    data.position = data.pressPosition = position;
    data.delta = Vector2(0, 0);
    data.pointerCurrentRaycast = data.pointerPressRaycast = topmost(system, position);
    data.pressEventCamera = data.pointerPressRaycast.eventCamera;
    data.eligibleForClick = true;
    // Set before any handler runs, so that onInitializePotentialDrag can turn it off and have the
    // drag begin on the next move.
    data.useDragThreshold = true;
    data.dragging = false;

    GameObject* hit = data.pointerPressRaycast.gameObject.get();
    GameObject* pressed = handlerInParents<PointerDownHandler>(hit);
    // A down handler anywhere above the hit wins over a nearer click handler; click handlers are
    // searched only when there is none.
    if (pressed)
        execute<PointerDownHandler>(pressed, [&](PointerDownHandler& h) { h.onPointerDown(data); });
    else
        pressed = handlerInParents<PointerClickHandler>(hit);
    data.rawPointerPress = hit;
    data.pointerPress = pressed;

    // The object that took the press is preferred even when another drag handler lies nearer to
    // the hit.
    GameObject* drag =
        pressed && handles<DragHandler>(*pressed) ? pressed : handlerInParents<DragHandler>(hit);
    data.pointerDrag = drag;
    if (drag)
        execute<InitializePotentialDragHandler>(
            drag, [&](InitializePotentialDragHandler& h) { h.onInitializePotentialDrag(data); });
}

void EventSystem::move(PointerEventData& data, Vector2 position) {
    InterfaceSystem& system = gameObject().scene().system<InterfaceSystem>();
    // Must come before the position is overwritten, or the delta would always be zero.
    data.delta = position - data.position;
    data.position = position;
    data.pointerCurrentRaycast = topmost(system, position);
    GameObject* drag = data.pointerDrag.get();
    if (!drag) return;
    if (!data.dragging) {
        const float threshold = static_cast<float>(std::max(0, pixelDragThreshold));
        const Vector2 moved = position - data.pressPosition;
        // Compares squared lengths to avoid a square root. With a threshold of 10, a move of (6,
        // 7) gives 85 < 100 and waits, while (6, 8) gives 100 and begins the drag. Distance counts
        // from the press, so slow small moves add up.
        if (data.useDragThreshold && glm::dot(moved, moved) < threshold * threshold) return;
        execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.onBeginDrag(data); });
        // Set after the begin calls, so onBeginDrag still sees dragging as false.
        data.dragging = true;
        // When one object takes both press and drag it keeps the press, and a release over it can
        // still count as a click.
        if (GameObject* pressed = data.pointerPress.get(); pressed && pressed != drag) {
            // The drag takes the pointer away from what was pressed: that object gets its up now.
            execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.onPointerUp(data); });
            data.eligibleForClick = false;
            data.pointerPress = nullptr;
        }
    }
    execute<DragHandler>(drag, [&](DragHandler& h) { h.onDrag(data); });
}

void EventSystem::release(int id, Vector2 position) {
    auto it = m_pointers.find(id);
    if (it == m_pointers.end()) return;
    PointerEventData& data = it->second;
    // The release may come from somewhere the last move did not report: move there first.
    if (position != data.position)
        move(data, position);
    else
        data.delta = Vector2(0, 0);
    InterfaceSystem& system = gameObject().scene().system<InterfaceSystem>();
    // Raycasts again even without a move, since what lies under a still pointer may have changed
    // since the last event.
    data.pointerCurrentRaycast = topmost(system, position);

    // Read after the move above, which may begin a drag and clear pointerPress; reading it earlier
    // would send a second up.
    GameObject* pressed = data.pointerPress.get();
    if (pressed) execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.onPointerUp(data); });
    GameObject* over = handlerInParents<PointerClickHandler>(data.pointerCurrentRaycast.gameObject.get());
    // Pressing a button and releasing elsewhere gives it an up but no click, because the nearest
    // click handler under the release is then a different object or none.
    if (pressed && data.eligibleForClick && over == pressed)
        execute<PointerClickHandler>(pressed, [&](PointerClickHandler& h) { h.onPointerClick(data); });
    // End-drag comes last, so dragging is still true while the up and click handlers run and they
    // can tell that a drag took place.
    if (data.dragging)
        if (GameObject* drag = data.pointerDrag.get())
            execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.onEndDrag(data); });
    data.dragging = false;
    // Handlers may have pressed again or cleared pointers; erase by id, not by the iterator.
    m_pointers.erase(id);
}

} // namespace engine::ui
