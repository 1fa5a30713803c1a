/*
 * Drives a scene's interface each frame: it lays out the canvases, feeds pointer events to an
 * event system and draws. Canvases and event systems sit in two registration lists of raw
 * pointers, so each must be removed before it dies. Layout, hit testing and drawing share the same
 * walk over the active hierarchy, which keeps what is hit in step with what is seen. Layout comes
 * first on each of these paths, because both hit tests and quads read the laid-out rects. Labels
 * gathered during the Repaint dispatch are drawn last, over the canvases.
 */
#include "engine/ui/InterfaceSystem.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FontAsset.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"
#include "engine/ui/detail/UiGeometry.h"
#include "engine/ui/detail/UiPainter.h"
#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/TextLayout.h"

#include <algorithm>

namespace engine::ui {

namespace {

// The parent is laid out before its children, because layoutFromParent reads the parent's rect as
// it stands. An inactive object cuts off its whole subtree, while an active one without a
// RectTransform is still passed through.
void layoutTree(GameObject& object) {
    if (!object.activeSelf()) return;
    if (auto* rt = object.getComponent<RectTransform>()) rt->layoutFromParent();
    for (Transform* child : object.transform().children())
        layoutTree(child->gameObject());
}

// Appends in pre-order: an object's own graphics go in before those of its children, so children
// draw over their parent. Disabled or dying graphics are left out, but their children are still
// visited.
void collectGraphics(const GameObject& object, std::vector<Graphic*>& out) {
    if (!object.activeSelf()) return;
    for (const auto& c : object.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && !g->isDestroying())
            out.push_back(g);
    for (Transform* child : object.transform().children())
        collectGraphics(child->gameObject(), out);
}

// A camera canvas with no worldCamera set counts as overlay, here and so in sorting, hit testing
// and projection alike.
bool drawsOverlay(const Canvas& c) {
    return c.renderMode == RenderMode::ScreenSpaceOverlay ||
           (c.renderMode == RenderMode::ScreenSpaceCamera && !c.worldCamera);
}

// World-to-clip of a canvas: screen px for overlay, its camera's view for the others; false when it has
// no camera to be seen through.
bool viewProjectionOf(const Canvas& c, Matrix4& out) {
    if (drawsOverlay(c)) {
        out = detail::UiPainter::screenProjection(Screen::width(), Screen::height());
        return true;
    }
    const Camera* cam = c.eventCamera();
    if (!cam) return false;
    // The right-hand matrix applies first: world to camera, then camera to clip.
    out = cam->projectionMatrix() * cam->worldToCameraMatrix();
    return true;
}

void addLabelQuads(const GuiLabel& label, detail::UiGeometry& out, int screenHeight) {
    auto font = FontAsset::defaultFont();
    if (!font || label.text.empty()) return;
    // A fontSize of zero or less means the default; the clamp then bounds the atlas size, so 5000
    // becomes 1024.
    const int size =
        std::clamp(label.style.fontSize > 0 ? label.style.fontSize : Gui::kDefaultFontSize, 1, 1024);
    GlyphAtlas& atlas = font->font().atlas(size);
    TextLayoutSettings s;
    s.size = label.position.size();
    s.fontSize = static_cast<float>(size);
    s.horizontal = horizontalOf(label.style.alignment);
    s.vertical = verticalOf(label.style.alignment);
    s.wordWrap = label.style.wordWrap;
    s.color = label.style.normal.textColor;
    s.richText = label.style.richText;
    const TextLayout layout = layoutText(atlas, label.text, s);
    // The label rect is y-down from the top; the layout's is y-up from the rect's bottom.
    const float left = label.position.x;
    // On a screen 720 px high, a label at y 10 with height 20 has its bottom at 720 - 30 = 690 px
    // from the screen's bottom.
    const float bottom = static_cast<float>(screenHeight) - (label.position.y + label.position.height);
    detail::UiTextureKey key;
    key.atlas = &atlas;
    key.font = font;
    for (const GlyphQuad& q : layout.quads) {
        const float x0 = left + q.position.x, y0 = bottom + q.position.y;
        const float x1 = x0 + q.size.x, y1 = y0 + q.size.y;
        // Corners run bottom left, top left, top right, bottom right, the same order as
        // RectTransform::localCorners.
        const Vector3 corners[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
        out.addQuad(corners, q.uvBottomLeft, q.uvTopRight, q.color, key);
    }
}

} // namespace

InterfaceSystem::InterfaceSystem(Scene& scene)
    : SceneSystem(scene), m_painter(std::make_unique<detail::UiPainter>()) {}
// Defined here, where UiPainter is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
InterfaceSystem::~InterfaceSystem() = default;

// Adding a canvas twice keeps its first place. List order matters, since it settles ties in
// drawOrder.
void InterfaceSystem::add(Canvas& canvas) {
    if (std::find(m_canvases.begin(), m_canvases.end(), &canvas) == m_canvases.end())
        m_canvases.push_back(&canvas);
}
void InterfaceSystem::remove(Canvas& canvas) {
    std::erase(m_canvases, &canvas);
}
void InterfaceSystem::add(EventSystem& e) {
    if (std::find(m_eventSystems.begin(), m_eventSystems.end(), &e) == m_eventSystems.end())
        m_eventSystems.push_back(&e);
}
void InterfaceSystem::remove(EventSystem& e) {
    std::erase(m_eventSystems, &e);
}

// Registration order decides: the earliest registered system that is active and enabled wins, and
// the others get no events.
EventSystem* InterfaceSystem::currentEventSystem() const {
    for (EventSystem* e : m_eventSystems)
        if (e->isActiveAndEnabled()) return e;
    return nullptr;
}

void InterfaceSystem::updateLayout() {
    // Only root canvases start a walk; a canvas nested below one is reached through its root's
    // tree.
    for (Canvas* c : m_canvases)
        if (c->isRootCanvas()) layoutTree(c->gameObject());
}

std::vector<Canvas*> InterfaceSystem::drawOrder() const {
    std::vector<Canvas*> order;
    for (Canvas* c : m_canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) order.push_back(c);
    // Overlay status is compared before sortingOrder, so a camera canvas of order 5 still comes
    // before an overlay of order 0. The sort must be stable to keep registration order among
    // equals.
    std::stable_sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
        const bool ao = drawsOverlay(*a), bo = drawsOverlay(*b);
        if (ao != bo) return !ao;
        return a->sortingOrder < b->sortingOrder;
    });
    return order;
}

std::vector<Graphic*> InterfaceSystem::graphicsOf(Canvas& canvas) const {
    std::vector<Graphic*> out;
    collectGraphics(canvas.gameObject(), out);
    return out;
}

// Walks canvases and graphics in drawing order, maps the point onto each target's plane and tests
// it against the rect. The list is reversed at the end to put the topmost hit first.
std::vector<RaycastResult> InterfaceSystem::raycastAll(Vector2 screenPoint) {
    updateLayout();
    std::vector<RaycastResult> hits;
    int depth = 0;
    for (Canvas* canvas : drawOrder()) {
        Camera* cam = drawsOverlay(*canvas) ? nullptr : canvas->eventCamera();
        if (!drawsOverlay(*canvas) && !cam) continue;
        for (Graphic* g : graphicsOf(*canvas)) {
            // Counted before the filters below, so graphics that are no raycast targets also take
            // a number. If the second of three graphics is not a target, the other two still get
            // depths 0 and 2.
            const int d = depth++;
            if (!g->raycastTarget) continue;
            const RectTransform* rt = g->rectTransform();
            if (!rt) continue;
            Vector3 world;
            if (!RectTransformUtility::screenPointToWorldPointInRectangle(*rt, screenPoint, cam, world))
                continue;
            // rect() is in local space with the pivot at the origin, so the world point is taken
            // back through the transform; this makes rotated and scaled elements test correctly.
            const Vector3 local = rt->transform().inverseTransformPoint(world);
            if (!rt->rect().contains(Vector2(local.x, local.y))) continue;
            RaycastResult r;
            r.gameObject = &g->gameObject();
            r.graphic = g;
            r.canvas = canvas;
            r.eventCamera = cam;
            r.worldPosition = world;
            r.screenPosition = screenPoint;
            r.depth = d;
            hits.push_back(r);
        }
    }
    // Drawn last is on top.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

// Appends to `out` without clearing it, so a caller that reuses one geometry clears it between
// canvases, as drawInterface does.
void InterfaceSystem::buildGeometry(Canvas& canvas, detail::UiGeometry& out) {
    layoutTree(canvas.gameObject());
    for (Graphic* g : graphicsOf(canvas))
        g->populate(out, canvas);
}

int InterfaceSystem::meshUploads() const {
    return m_painter->uploads();
}

void InterfaceSystem::addLabel(GuiLabel label) {
    m_labels.push_back(std::move(label));
}

void InterfaceSystem::interfaceEvents() {
    updateLayout();
    if (EventSystem* events = currentEventSystem()) events->process(Input::pointerEvents());
}

void InterfaceSystem::drawInterface() {
    updateLayout();
    // Without graphics the drawing is skipped, but layout and the Repaint dispatch below still
    // run, so onGUI code sees the same sequence of passes.
    const bool drawing = Graphics::available();
    if (drawing) {
        // Without cameras nothing else starts the frame: an interface-only scene draws on black, not on
        // the last scene's image.
        if (!scene().findSystem<RenderSystem>()) m_painter->clearScreen();
        detail::UiGeometry geometry;
        for (Canvas* canvas : drawOrder()) {
            Matrix4 viewProjection;
            if (!viewProjectionOf(*canvas, viewProjection)) continue;
            geometry.clear();
            buildGeometry(*canvas, geometry);
            m_painter->draw(geometry, viewProjection, canvas);
        }
    }

    // The second onGUI pass of the frame: what it draws is what shows.
    m_labels.clear();
    // The labels are cleared just before this pass, so those added earlier in the frame are
    // dropped and not drawn twice. The type goes back to Layout afterwards, so that code running
    // before the next Repaint sees the Layout type.
    Gui::setEventType(GuiEventType::Repaint);
    scene().dispatch(Phase::Gui);
    Gui::setEventType(GuiEventType::Layout);

    if (drawing && !m_labels.empty()) {
        const int w = Screen::width(), h = Screen::height();
        detail::UiGeometry geometry;
        for (const GuiLabel& label : m_labels)
            addLabelQuads(label, geometry, h);
        m_painter->draw(geometry, detail::UiPainter::screenProjection(w, h), &m_labels);
    }
    // Must follow the label draw, the last one of the frame.
    if (drawing) m_painter->endFrame();
}

} // namespace engine::ui
