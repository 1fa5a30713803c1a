/*
 * Converts between screen pixels, world space and a rect's local plane, for pointer hit tests and
 * for measuring a rect on screen. Inward, a screen point becomes a ray, the ray is cut with the
 * rect's plane, and the hit is moved into local space and tested against the rect; a failed step
 * ends the chain. Outward, the rect's corners are projected to pixels and boxed. Both directions
 * share one viewport calculation, and a null camera means that world x and y already are pixels.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

// The camera's viewport in screen px: its rect times its target's size (the interface screen's when
// the device reports none).
Vector4 viewportOf(const Camera& camera) {
    // The camera's rect holds fractions of the target: {0.5, 0, 0.5, 1} on a 1920 x 1080 target
    // gives {960, 0, 960, 1080}.
    float w = static_cast<float>(camera.targetWidth()), h = static_cast<float>(camera.targetHeight());
    if (w <= 0 || h <= 0) {
        w = static_cast<float>(Screen::width());
        h = static_cast<float>(Screen::height());
    }
    return {camera.rect.x * w, camera.rect.y * h, camera.rect.z * w, camera.rect.w * h};
}

bool finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void RectTransformUtility::screenPointToRay(const Camera* camera, Vector2 p, Vector3& origin,
                                            Vector3& direction) {
    if (!camera) {
        origin = Vector3(p, 0.0f);
        direction = math::kForward;
        return;
    }
    const Vector4 vp = viewportOf(*camera);
    // Maps the viewport to -1..1: with a left edge of 0 and a width of 1920, pixel 480 gives 480 /
    // 1920 * 2 - 1 = -0.5. An empty viewport falls back to its centre rather than dividing by
    // zero.
    const float nx = vp.z > 0 ? (p.x - vp.x) / vp.z * 2 - 1 : 0.0f;
    const float ny = vp.w > 0 ? (p.y - vp.y) / vp.w * 2 - 1 : 0.0f;
    const Matrix4 inverse = glm::inverse(camera->projectionMatrix() * camera->worldToCameraMatrix());
    // Unprojects the same pixel at both ends of the clip depth range; the division by w that
    // follows undoes the perspective.
    Vector4 a = inverse * Vector4(nx, ny, -1, 1), b = inverse * Vector4(nx, ny, 1, 1);
    const Vector3 nearPoint = Vector3(a) / a.w, farPoint = Vector3(b) / b.w;
    origin = nearPoint;
    const Vector3 d = farPoint - nearPoint;
    const float len = glm::length(d);
    // The comparison is also false for a NaN length, so that case takes the camera's forward too.
    direction = len > 0 ? d / len : camera->transform().forward();
}

bool RectTransformUtility::screenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
    // Layout can move the rect, so it must run before the plane's position and normal are read.
    const_cast<RectTransform&>(rect).updateLayout();
    Vector3 origin, direction;
    screenPointToRay(camera, screenPoint, origin, direction);
    const Transform& t = rect.transform();
    const Vector3 normal = t.forward();
    const float denom = glm::dot(direction, normal);
    if (std::abs(denom) < 1e-6f) return false;
    // Solves dot(origin + direction * distance - position, normal) = 0. A ray from z 0 along +Z
    // meets a rect at z 5 that faces +Z at 5 / 1 = 5.
    const float distance = glm::dot(t.position() - origin, normal) / denom;
    // An overlay ray is a whole line; a camera ray starts at the camera.
    if (camera && distance < 0) return false;
    const Vector3 hit = origin + direction * distance;
    // The output is written only after this test, so a failed call leaves the caller's value as it
    // was.
    if (!finite(hit)) return false;
    worldPoint = hit;
    return true;
}

bool RectTransformUtility::screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    Vector3 world;
    if (!screenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    const Vector3 local = rect.transform().inverseTransformPoint(world);
    if (!finite(local)) return false;
    localPoint = Vector2(local.x, local.y);
    return true;
}

bool RectTransformUtility::rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
    Vector2 local;
    // The order matters: the local point is set only when the conversion succeeds.
    return screenPointToLocalPointInRectangle(rect, screenPoint, camera, local) &&
           rect.rect().contains(local);
}

Vector2 RectTransformUtility::worldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (!camera) return Vector2(worldPoint.x, worldPoint.y);
    const Vector4 clip =
        camera->projectionMatrix() * camera->worldToCameraMatrix() * Vector4(worldPoint, 1.0f);
    // A point with w 0 has no projection, and dividing by it would give infinities.
    if (clip.w == 0) return Vector2(0, 0);
    const Vector4 vp = viewportOf(*camera);
    const float nx = clip.x / clip.w, ny = clip.y / clip.w;
    // Reverses the mapping in screenPointToRay: -0.5 across a 1920 px viewport at 0 gives 0.5 *
    // 0.5 * 1920 = 480.
    return {vp.x + (nx + 1) * 0.5f * vp.z, vp.y + (ny + 1) * 0.5f * vp.w};
}

bool RectTransformUtility::screenRect(const RectTransform& rect, Rect& out) {
    Canvas* canvas = rect.gameObject().getComponentInParent<Canvas>();
    if (!canvas) return false;
    Canvas* root = canvas->rootCanvas();
    // The mode and camera come from the root canvas, not from the nearest one, which may be
    // nested.
    const Camera* camera =
        root->renderMode == RenderMode::ScreenSpaceOverlay ? nullptr : root->worldCamera.get();
    // Starts inside out so that the first corner sets both bounds. A rotated rect yields its
    // enclosing upright box: corners at x 10, 50, 90 and 50 span 10 to 90.
    Vector2 lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
    for (const Vector3& corner : rect.worldCorners()) {
        const Vector2 p = worldToScreenPoint(camera, corner);
        lo = Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    out = Rect::fromMinMax(lo, hi);
    return true;
}

} // namespace engine::ui
