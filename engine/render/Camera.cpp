/*
 * Turns a camera's fields and its object's transform into matrices, point conversions and render
 * requests. Enabling adds the camera to the scene's RenderSystem and disabling removes it;
 * mainIn() searches that same list. The conversions all go through worldToCameraMatrix() and
 * projectionMatrix(), which are worked out anew on each call, so a changed field or a moved object
 * shows at once unless a custom projection is set. Sizes come from the target texture when there
 * is one, otherwise from the screen.
 */
#include "engine/render/Camera.h"

#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Last serial given out. The constructor raises it before reading it, so the first camera gets 1.
std::uint64_t g_cameraSerial = 0;

// Gives 0 for 0, so a plane with no tilt along an axis aims at the middle of that axis in
// calculateObliqueMatrix().
float sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}
} // namespace

GW_DEFINE_TYPE(Camera)

void Camera::reflect(TypeBuilder<Camera>& b) {
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("depth", &Camera::depth)
        .field("cullingMask", &Camera::cullingMask)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("rect", &Camera::rect)
        .field("renderingPath", &Camera::renderingPath)
        .field("useOcclusionCulling", &Camera::useOcclusionCulling)
        .field("allowHDR", &Camera::allowHDR)
        .field("allowMSAA", &Camera::allowMSAA)
        .field("targetTexture", &Camera::targetTexture)
        .method("Render", &Camera::render);
}

Camera::Camera() : m_serial(++g_cameraSerial) {}
Camera::~Camera() = default;

void Camera::onEnable() {
    gameObject().scene().system<RenderSystem>().add(*this);
}

void Camera::onDisable() {
    // The lookup may give null, and then there is no list to leave.
    if (auto* system = gameObject().scene().findSystem<RenderSystem>()) system->remove(*this);
}

int Camera::targetWidth() const {
    if (targetTexture) return targetTexture->width();
    return Graphics::screenWidth();
}

int Camera::targetHeight() const {
    if (targetTexture) return targetTexture->height();
    return Graphics::screenHeight();
}

float Camera::aspect() const {
    if (m_aspectSet) return m_aspect;
    const int w = targetWidth(), h = targetHeight();
    // With no screen to measure, assume the usual landscape phone shape.
    if (w <= 0 || h <= 0) return 16.0f / 9.0f;
    // Measures the whole target and not the viewport: 1920 by 1080 gives 1.78 even when rect
    // covers half the width.
    return static_cast<float>(w) / static_cast<float>(h);
}

void Camera::setAspect(float value) {
    m_aspect = value;
    m_aspectSet = true;
}

void Camera::resetAspect() {
    m_aspectSet = false;
}

Matrix4 Camera::worldToCameraMatrix() const {
    // The scale is fixed at 1, so a scaled object does not stretch the view.
    return glm::inverse(math::trs(transform().position(), transform().rotation(), Vector3(1.0f)));
}

Matrix4 Camera::drawnWorldToCameraMatrix() const {
    if (!DrawnPose::isBlended(transform())) return worldToCameraMatrix();
    return glm::inverse(
        math::trs(DrawnPose::position(transform()), DrawnPose::rotation(transform()), Vector3(1.0f)));
}

Matrix4 Camera::projectionMatrix() const {
    // A custom matrix wins over every field, orthographic included.
    if (m_customProjection) return m_projection;
    if (orthographic) {
        // Half extents: size 5 at aspect 2 shows 10 units of height and 20 of width.
        const float h = orthographicSize, w = orthographicSize * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return math::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

void Camera::setProjectionMatrix(const Matrix4& projection) {
    m_projection = projection;
    m_customProjection = true;
}

void Camera::resetProjectionMatrix() {
    m_customProjection = false;
}

Matrix4 Camera::calculateObliqueMatrix(Vector4 clipPlane) const {
    // Replace the near plane (row 3 + row 4 in clip space) by clipPlane, keeping the far plane through the
    // frustum corner opposite the plane so that depth keeps as much range as it can.
    Matrix4 p = projectionMatrix();
    // Planes transform by the inverse transpose of the matrix that moves points. Only the signs of
    // x and y are used, to choose the corner.
    const Vector4 planeInClip = glm::transpose(glm::inverse(p)) * clipPlane;
    const Vector4 corner = glm::inverse(p) * Vector4(sign(planeInClip.x), sign(planeInClip.y), 1.0f, 1.0f);
    // The corner has clip w = 1, so scaling the plane to give 2 there makes the new z row give 2 -
    // 1 = 1, the far depth. On the plane itself the scaled term is 0, so z = -w, the near depth.
    const Vector4 scaled = clipPlane * (2.0f / glm::dot(clipPlane, corner));
    // glm indexes the column first, so this gathers the fourth row.
    const Vector4 rowW(p[0][3], p[1][3], p[2][3], p[3][3]);
    const Vector4 rowZ = scaled - rowW;
    for (int c = 0; c < 4; ++c)
        p[c][2] = rowZ[c];
    return p;
}

Vector3 Camera::worldToViewportPoint(Vector3 world) const {
    const Vector4 viewPoint = worldToCameraMatrix() * Vector4(world, 1.0f);
    const Vector4 clip = projectionMatrix() * viewPoint;
    // Keeps the division finite for points level with the camera. Larger negative values pass
    // through, so in a perspective view a point behind the camera comes back mirrored, and its
    // negative z tells it apart.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, viewPoint.z};
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const {
    const Vector3 v = worldToViewportPoint(world);
    const float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    // With rect (0.5, 0, 0.5, 1) on a target 1920 wide, viewport x 0.5 lands at (0.5 + 0.25) *
    // 1920 = 1440.
    return {(rect.x + v.x * rect.z) * w, (rect.y + v.y * rect.w) * h, v.z};
}

Vector3 Camera::screenToWorldPoint(Vector3 screen) const {
    const float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    // Undoes the mapping of worldToScreenPoint(); a target or viewport without size falls back to
    // the middle.
    const float vx = w > 0 && rect.z > 0 ? (screen.x / w - rect.x) / rect.z : 0.5f;
    const float vy = h > 0 && rect.w > 0 ? (screen.y / h - rect.y) / rect.w : 0.5f;
    const Matrix4 inverseProjection = glm::inverse(projectionMatrix());
    Vector4 nearPoint = inverseProjection * Vector4(vx * 2 - 1, vy * 2 - 1, -1, 1);
    Vector4 farPoint = inverseProjection * Vector4(vx * 2 - 1, vy * 2 - 1, 1, 1);
    const Vector3 a = Vector3(nearPoint) / nearPoint.w, b = Vector3(farPoint) / farPoint.w;
    // The point on this pixel's ray at view depth screen.z.
    const float t = std::abs(b.z - a.z) > 1e-12f ? (screen.z - a.z) / (b.z - a.z) : 0.0f;
    // t is not clamped, so a depth outside the near and far planes still gives a point on the same
    // line.
    const Vector3 viewPoint = a + (b - a) * t;
    return Vector3(glm::inverse(worldToCameraMatrix()) * Vector4(viewPoint, 1.0f));
}

void Camera::setScissor(int x, int y, int width, int height) {
    m_scissor[0] = x;
    m_scissor[1] = y;
    // A negative size becomes 0; x and y are kept as given, even outside the target.
    m_scissor[2] = std::max(width, 0);
    m_scissor[3] = std::max(height, 0);
    m_scissorSet = true;
}

void Camera::render() {
    gameObject().scene().system<RenderSystem>().renderCamera(*this);
}

Camera* Camera::mainIn(Scene& scene) {
    auto* system = scene.findSystem<RenderSystem>();
    if (!system) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : system->cameras()) {
        if (!c->isActiveAndEnabled() || !c->gameObject().compareTag("MainCamera")) continue;
        // Comparing serials makes the answer independent of the order in which the system keeps
        // its cameras.
        if (!best || c->serial() < best->serial()) best = c;
    }
    return best;
}

Camera* Camera::main() {
    Scene* scene = SceneManager::instance().activeScene();
    return scene ? mainIn(*scene) : nullptr;
}

} // namespace engine
