/*
 * Turns anchors, pivot, anchored position and size delta into a rect and into the local x and y of
 * the object's Transform. Rects are computed on demand by walking up the parents, while positions
 * are written by layoutFromParent(), which updateLayout() runs from the topmost ancestor down. The
 * x and y last written are kept beside the stored anchored position, so a Transform moved in
 * between can be told from one left alone. A root canvas that drives its own rect leaves this path
 * and places itself.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Canvas.h"

#include <vector>

namespace engine::ui {

GW_DEFINE_TYPE(RectTransform)
void RectTransform::reflect(TypeBuilder<RectTransform>& b) {
    b.property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
        .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
        .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
        .property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition)
        .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta);
}

namespace {
// Null for a nested canvas, or for one that does not drive its rect; such an object is laid out
// like any other element.
Canvas* drivingCanvas(const GameObject& object) {
    Canvas* c = object.getComponent<Canvas>();
    return c && c->isRootCanvas() && c->drivesRect() ? c : nullptr;
}
} // namespace

Vector2 RectTransform::anchoredPosition() const {
    if (!m_applied) return m_anchoredPosition;
    // Follow moves of the Transform made since the last layout.
    const Vector3 local = transform().localPosition();
    return m_anchoredPosition + (Vector2(local.x, local.y) - m_appliedLocal);
}

void RectTransform::setAnchorMin(Vector2 v) {
    m_anchoredPosition = anchoredPosition();
    m_anchorMin = v;
    changed();
}

void RectTransform::setAnchorMax(Vector2 v) {
    m_anchoredPosition = anchoredPosition();
    m_anchorMax = v;
    changed();
}

void RectTransform::setPivot(Vector2 v) {
    m_anchoredPosition = anchoredPosition();
    m_pivot = v;
    changed();
}

void RectTransform::setAnchoredPosition(Vector2 v) {
    m_anchoredPosition = v;
    if (m_applied) {
        // The Transform's own offset is now absorbed into the new value.
        const Vector3 local = transform().localPosition();
        // The layout behind changed() adds any gap between the Transform and this baseline to the
        // stored position, so an old baseline would shift v by the earlier move.
        m_appliedLocal = Vector2(local.x, local.y);
    }
    changed();
}

void RectTransform::setSizeDelta(Vector2 v) {
    m_anchoredPosition = anchoredPosition();
    m_sizeDelta = v;
    changed();
}

Vector2 RectTransform::offsetMin() const {
    // With pivot 0.5, size delta 100 and anchored position 10 this gives -40, and offsetMax()
    // gives 60.
    return anchoredPosition() - m_sizeDelta * m_pivot;
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + m_sizeDelta * (Vector2(1, 1) - m_pivot);
}

void RectTransform::setOffsetMin(Vector2 v) {
    const Vector2 offset = v - offsetMin();
    // Moving the pivot by this share of the offset keeps offsetMax() in place. With pivot 0.5,
    // size delta 100 and position 0, setting -30 gives offset 20, position 10 and size delta 80,
    // so the offsets become -30 and 50.
    const Vector2 position = anchoredPosition() + offset * (Vector2(1, 1) - m_pivot);
    m_sizeDelta -= offset;
    setAnchoredPosition(position);
}

void RectTransform::setOffsetMax(Vector2 v) {
    const Vector2 offset = v - offsetMax();
    // The mirror case: the pivot moves by its own fraction of the growth, which keeps offsetMin()
    // in place.
    const Vector2 position = anchoredPosition() + offset * m_pivot;
    m_sizeDelta += offset;
    setAnchoredPosition(position);
}

void RectTransform::setSizeWithCurrentAnchors(RectAxis axis, float size) {
    const int i = static_cast<int>(axis);
    Vector2 delta = m_sizeDelta;
    // For a parent 800 wide and anchors 0.25 to 0.75 the span is 400, so a size of 500 stores a
    // delta of 100.
    delta[i] = size - parentSize()[i] * (m_anchorMax[i] - m_anchorMin[i]);
    setSizeDelta(delta);
}

Vector2 RectTransform::parentSize() const {
    const RectTransform* parent = parentRect();
    return parent ? parent->rect().size() : Vector2(0, 0);
}

Rect RectTransform::rect() const {
    Vector2 size;
    // Anchors, pivot and size delta play no part here: the rect is the canvas size centred on the
    // origin.
    if (const Canvas* canvas = drivingCanvas(gameObject())) {
        size = canvas->canvasSize();
        return {-0.5f * size.x, -0.5f * size.y, size.x, size.y};
    }
    // A delta more negative than the anchors' span gives a negative size, and Rect::contains()
    // then holds no point.
    size = parentSize() * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::localCorners() const {
    const Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::worldCorners() const {
    const_cast<RectTransform*>(this)->updateLayout();
    std::array<Vector3, 4> corners = localCorners();
    const Matrix4& m = transform().localToWorldMatrix();
    for (Vector3& c : corners)
        c = Vector3(m * Vector4(c, 1.0f));
    return corners;
}

RectTransform* RectTransform::parentRect() const {
    Transform* parent = transform().parent();
    // Only the direct parent counts. If it has no RectTransform, this element is laid out against
    // a zero-sized parent at the origin.
    return parent ? parent->gameObject().getComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::anchorReference() const {
    const RectTransform* parent = parentRect();
    if (!parent) return Vector2(0, 0);
    const Rect pr = parent->rect();
    const Vector2 anchor = m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot;
    // The parent's minimum corner makes the result relative to the parent's pivot. In a 200 x 100
    // parent with a centred pivot, anchors at 0,0 give (-100, -50).
    return pr.min() + pr.size() * anchor;
}

void RectTransform::layoutFromParent() {
    if (Canvas* canvas = drivingCanvas(gameObject())) {
        canvas->driveTransform(*this);
        return;
    }
    Transform& t = transform();
    const Vector3 local = t.localPosition();
    // Must run before the baseline changes below, since it takes in a move of the Transform. If 10
    // was applied and the Transform now stands at 15, the position grows by 5 and the wanted place
    // is 15 as well, so nothing is written.
    m_anchoredPosition = anchoredPosition();
    const Vector2 want = anchorReference() + m_anchoredPosition;
    // The first layout writes whatever the Transform held; later ones write only on a difference.
    // Local z is kept.
    if (!m_applied || want.x != local.x || want.y != local.y) t.setLocalPosition(Vector3(want, local.z));
    m_appliedLocal = want;
    m_applied = true;
}

void RectTransform::updateLayout() {
    // Ancestors first: a child's place depends on its parent's rect and pose.
    std::vector<RectTransform*> chain;
    for (RectTransform* r = this; r; r = r->parentRect())
        chain.push_back(r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->layoutFromParent();
}

void RectTransform::changed() {
    // Covers this element and its ancestors only; children are not laid out again from here.
    if (m_applied || awoken()) updateLayout();
}

} // namespace engine::ui
