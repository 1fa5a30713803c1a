#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class RectTransform;

/// Where a canvas is drawn. Overlay: over everything, in screen pixels. Camera: on a plane
/// `planeDistance` in front of `worldCamera`, filling its view (overlay when the camera is none). World:
/// placed like any object, its RectTransform sized in world units, seen through `worldCamera` (or the
/// main camera). Every mode is drawn after the cameras, on top of the scene.
enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
/// How a screen-space canvas scales its contents: a fixed factor, to a reference resolution, or to lengths
/// on the glass: with ConstantPhysicalSize one canvas unit is `scaleFactor` density-independent pixels
/// (Screen::density()), so a 48-unit button is 9 mm on any phone; on a screen smaller than
/// `referenceResolution` in those units the layout shrinks to fit, as Expand would.
enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
/// How the reference resolution is fitted to a screen of another shape.
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

/// The root of an interface: lays out the RectTransforms below it, draws their images and text over the
/// scene after the cameras (in ascending sortingOrder, overlay canvases last) and takes their pointer
/// events. A root canvas (one with no Canvas above it) drives its own RectTransform: its size is the
/// screen divided by the scale factor and, on screen, its rect covers the screen. An object with a Canvas
/// or a Graphic and no RectTransform gets a default one when it wakes. A Canvas below another
/// one is drawn as part of it. The scaler settings live here too. Owned by its object.
class Canvas final : public Component {
    GW_REFLECT(Canvas);
    Canvas();
    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// Camera of the Camera and World modes; also the camera that pointer events map through.
    Handle<Camera> worldCamera;
    /// Distance of the canvas plane in front of the camera in Camera mode, units.
    float planeDistance = 100.0f;
    /// Canvases draw in ascending order; higher ones are above for pointer events too.
    int sortingOrder = 0;

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    /// Screen pixels per canvas unit with ConstantPixelSize; density-independent pixels per canvas unit
    /// with ConstantPhysicalSize.
    float scaleFactor = 1.0f;
    /// Screen size the layout was made for, px.
    Vector2 referenceResolution{1920.0f, 1080.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 scales with the width, 1 with the height, between: a blend in log space.
    float matchWidthOrHeight = 0.5f;

    /// Screen pixels per canvas unit, for a screen of this size.
    float scaleFactorFor(Vector2 screenSize) const;
    /// The same for the current screen (1 for a world-space canvas).
    float effectiveScaleFactor() const;
    /// The canvas rect's size in canvas units: the screen over the scale factor (screen-space modes).
    Vector2 canvasSize() const;

    /// No Canvas on any ancestor.
    bool isRootCanvas() const;
    /// The topmost Canvas at or above this one.
    Canvas* rootCanvas();
    /// True when this canvas places and sizes itself from the screen (the screen-space modes).
    bool drivesRect() const { return renderMode != RenderMode::WorldSpace; }
    /// The camera screen points map through: none for overlay (and Camera mode without a camera).
    Camera* eventCamera() const;

protected:
    /// Gives the object a RectTransform when it has none.
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class RectTransform;
    // Places, turns and scales the canvas object for its mode (a root canvas in a screen-space mode).
    void driveTransform(RectTransform& rect);
};

} // namespace engine::ui
