#pragma once
// The pointer events a component can take. A component takes an event by deriving from its handler
// (besides its component base); the event system calls every active, enabled component that handles the
// event on the object it routes it to.

namespace engine::ui {

struct PointerEventData;

/// A press over the object or a child with no handler of its own.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& eventData) = 0;
};

/// The release of a pointer this object took the press of, wherever it is released.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData& eventData) = 0;
};

/// A press and a release both over this object.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData& eventData) = 0;
};

/// Right after the press, on the object that will get the drags; may clear useDragThreshold.
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void onInitializePotentialDrag(PointerEventData& eventData) = 0;
};

/// The pointer moved past the drag threshold.
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData& eventData) = 0;
};

/// Every move of a pointer that is dragging, from the move that began the drag on.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(PointerEventData& eventData) = 0;
};

/// The release of a dragging pointer.
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(PointerEventData& eventData) = 0;
};

} // namespace engine::ui
