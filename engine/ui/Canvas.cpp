/*
 * Turns the current screen size into a scale factor and, for the screen-space modes, into the rect
 * and pose of the canvas object. The effective factor, the canvas size and the driven transform
 * all go through scaleFactorFor, so they agree for the same screen. Enabling a canvas adds it to
 * its scene's InterfaceSystem and disabling takes it out again.
 */
#include "engine/ui/Canvas.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

GW_DEFINE_TYPE(Canvas)
void Canvas::reflect(TypeBuilder<Canvas>& b) {
    // Each limit belongs to the field named just before it. scaleFactorFor checks both values
    // again, because code can set the public members directly.
    b.field("renderMode", &Canvas::renderMode)
        .field("worldCamera", &Canvas::worldCamera)
        .field("planeDistance", &Canvas::planeDistance)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("uiScaleMode", &Canvas::uiScaleMode)
        .field("scaleFactor", &Canvas::scaleFactor)
        .above(0)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("screenMatchMode", &Canvas::screenMatchMode)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .range(0, 1);
}

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

// Callers divide by the result, so a missing reference size, an empty screen or a scale factor of
// 0 or less falls back to 1.
float Canvas::scaleFactorFor(Vector2 screen) const {
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    // For a 2400x1080 screen and a 1920x1080 reference, w is 1.25 and h is 1.
    const float w = screen.x / referenceResolution.x, h = screen.y / referenceResolution.y;
    // Lengths on the glass, until the screen is too small for the layout: then it shrinks to fit.
    if (uiScaleMode == ScaleMode::ConstantPhysicalSize)
        return std::min(Screen::density() * (scaleFactor > 0 ? scaleFactor : 1.0f), std::min(w, h));
    switch (screenMatchMode) {
    // The smaller ratio keeps the whole reference area visible: with ratios 1.25 and 1 the canvas
    // becomes 2400x1080 units.
    case ScreenMatchMode::Expand:
        return std::min(w, h);
    // The larger ratio never leaves the canvas bigger than the reference: with 1.25 and 1 it
    // becomes 1920x864 units.
    case ScreenMatchMode::Shrink:
        return std::max(w, h);
    case ScreenMatchMode::MatchWidthOrHeight:
        break;
    }
    const float match = math::clamp01(matchWidthOrHeight);
    // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at match 0.5
    // give 1, where a plain average would give 1.25.
    return std::exp2(std::log2(w) + (std::log2(h) - std::log2(w)) * match);
}

float Canvas::effectiveScaleFactor() const {
    return scaleFactorFor(Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
}

Vector2 Canvas::canvasSize() const {
    const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    return screen / scaleFactorFor(screen);
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // Keeps climbing after a match, so the last canvas found, the topmost, wins over nearer ones.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().getComponent<Canvas>()) root = c;
    return root;
}

Camera* Canvas::eventCamera() const {
    switch (renderMode) {
    case RenderMode::ScreenSpaceOverlay:
        return nullptr;
    case RenderMode::ScreenSpaceCamera:
        return worldCamera.get();
    case RenderMode::WorldSpace:
        // Only this mode falls back to the scene's main camera; Camera mode without a camera
        // returns null, just like overlay.
        return worldCamera ? worldCamera.get() : Camera::mainIn(gameObject().scene());
    }
    return nullptr;
}

void Canvas::awake() {
    if (!gameObject().getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
}

void Canvas::onEnable() {
    gameObject().scene().system<InterfaceSystem>().add(*this);
}

void Canvas::onDisable() {
    // Looks the system up without creating one, so disabling a canvas in a scene that has none
    // does nothing.
    if (auto* s = gameObject().scene().findSystem<InterfaceSystem>()) s->remove(*this);
}

void Canvas::driveTransform(RectTransform& rect) {
    const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    const float s = scaleFactorFor(screen);
    rect.m_anchorMin = rect.m_anchorMax = Vector2(0, 0);
    rect.m_pivot = Vector2(0.5f, 0.5f);
    rect.m_sizeDelta = screen / s;
    rect.m_anchoredPosition = Vector2(0, 0);

    // Without a camera one world unit is one screen pixel: on a 1920x1080 screen the centre sits
    // at (960, 540, 0).
    Vector3 position(screen * 0.5f, 0.0f);
    Quaternion rotation = math::identity();
    float worldScale = s;
    if (const Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr) {
        const Transform& ct = cam->transform();
        const float d = planeDistance;
        const float visibleHeight = cam->orthographic
                                        ? 2.0f * cam->orthographicSize
                                        : 2.0f * d * std::tan(cam->fieldOfView * 0.5f * math::kDeg2Rad);
        position = ct.position() + ct.forward() * d;
        rotation = ct.rotation();
        // The rect is screen.y / s units high, so this scale makes it exactly as high as the
        // camera's view at that distance.
        worldScale = screen.y > 0 ? visibleHeight * s / screen.y : 1.0f;
    }
    Transform& t = transform();
    Vector3 parentScale(1.0f);
    if (const Transform* p = t.parent()) parentScale = p->lossyScale();
    // Divides out the parent's scale so that the world scale comes out right: 1 under a parent
    // scaled by 2 needs a local 0.5. A zero axis counts as 1 to avoid dividing by zero.
    const Vector3 local(worldScale / (parentScale.x != 0 ? parentScale.x : 1.0f),
                        worldScale / (parentScale.y != 0 ? parentScale.y : 1.0f),
                        worldScale / (parentScale.z != 0 ? parentScale.z : 1.0f));
    // The scale and the pose are written only when they differ, so a canvas that is already in
    // place leaves its transform untouched.
    if (t.localScale() != local) t.setLocalScale(local);
    if (t.position() != position || t.rotation() != rotation) t.setWorldPose(position, rotation);
    // Read back after the pose is set, because the recorded position is relative to the parent,
    // not in world space.
    const Vector3 lp = t.localPosition();
    rect.m_appliedLocal = Vector2(lp.x, lp.y);
    rect.m_applied = true;
}

} // namespace engine::ui
