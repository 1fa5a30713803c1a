#pragma once
#include "engine/core/Math.h"
#include "engine/scene/SceneSystem.h"
#include "engine/ui/Gui.h"
#include "engine/ui/RaycastResult.h"

#include <memory>
#include <vector>

namespace engine::ui {

class Canvas;
class EventSystem;
class Graphic;
namespace detail {
class UiGeometry;
class UiPainter;
} // namespace detail

/// The scene's interface: knows its canvases and event systems (they register while enabled and
/// active), lays canvases out, finds the raycast targets under a screen point, routes pointer events
/// (interfaceEvents) and draws canvases and then immediate-mode labels (drawInterface, after the cameras).
/// Made on first use by those components and by Gui; owned by the scene.
class InterfaceSystem final : public SceneSystem {
public:
    explicit InterfaceSystem(Scene& scene);
    ~InterfaceSystem() override;

    /// After physics, routines and the renderer's camera pass.
    int order() const override { return 3000; }
    /// Lays out, then routes Input's pointer events through the current event system.
    void interfaceEvents() override;
    /// Lays out, draws the canvases, runs the Repaint pass of onGUI and draws its labels.
    void drawInterface() override;

    /// Brings every active RectTransform below each root canvas up to date with its layout.
    void updateLayout();
    /// Root canvases that draw, in drawing order: camera and world canvases, then overlay ones, each by
    /// ascending sortingOrder, equal orders in the order they were enabled.
    std::vector<Canvas*> drawOrder() const;
    /// Enabled graphics of a canvas's active hierarchy, in drawing order (depth first, siblings in order).
    std::vector<Graphic*> graphicsOf(Canvas& canvas) const;
    /// Every raycast target under a screen point (px from the bottom left), topmost first.
    std::vector<RaycastResult> raycastAll(Vector2 screenPoint);
    /// The quads of one canvas, as drawn (the canvas is laid out first).
    void buildGeometry(Canvas& canvas, detail::UiGeometry& out);

    /// Interface meshes uploaded since the system was made: one per canvas whose drawn quads changed.
    int meshUploads() const;

    /// Immediate-mode labels of the last Repaint pass, in the order they were drawn.
    const std::vector<GuiLabel>& labels() const { return m_labels; }
    void addLabel(GuiLabel label);

    // Registration, by the components themselves.
    void add(Canvas& canvas);
    void remove(Canvas& canvas);
    void add(EventSystem& eventSystem);
    void remove(EventSystem& eventSystem);
    const std::vector<Canvas*>& canvases() const { return m_canvases; }
    /// The first enabled event system, or null.
    EventSystem* currentEventSystem() const;

private:
    std::vector<Canvas*> m_canvases;
    std::vector<EventSystem*> m_eventSystems;
    std::vector<GuiLabel> m_labels;
    std::unique_ptr<detail::UiPainter> m_painter;
};

} // namespace engine::ui
