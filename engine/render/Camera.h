#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>

namespace engine {

class RenderTexture;
class Scene;

/// What a camera draws before the scene (numbers as level files give them).
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
/// Kept for portals to copy from the main camera; this renderer always draws forward.
enum class RenderingPath {
    UsePlayerSettings = -1,
    VertexLit = 0,
    Forward = 1,
    DeferredLighting = 2,
    DeferredShading = 3
};

/// A view into the scene. Enabled cameras draw every frame in ascending depth (equal depths in the order
/// they were made), into their target texture or the screen. A disabled camera draws only when render()
/// is called. Aspect follows the screen (or the target texture) until set. Owned by its object.
class Camera final : public Component {
    GW_REFLECT(Camera);
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f;    ///< vertical, degrees
    float nearClipPlane = 0.3f;   ///< units
    float farClipPlane = 1000.0f; ///< units
    bool orthographic = false;
    float orthographicSize = 5.0f; ///< half the view height, units
    float depth = 0.0f;            ///< lower draws first
    LayerMask cullingMask;         ///< layers drawn; all by default
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    /// Viewport: x, y, width, height as fractions of the target.
    Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};
    RenderingPath renderingPath = RenderingPath::UsePlayerSettings;
    bool useOcclusionCulling = true;
    bool allowHDR = true;
    bool allowMSAA = true;
    /// Draws into this texture instead of the screen; shared with whoever made it.
    std::shared_ptr<RenderTexture> targetTexture;

    /// Width over height: set by setAspect, else the target's (the screen's when none).
    float aspect() const;
    void setAspect(float aspect);
    void resetAspect();

    /// World to camera space (camera space is left-handed, +Z forward, like the world).
    Matrix4 worldToCameraMatrix() const;
    /// The same from the camera's drawn pose (DrawnPose): what the frame shows, between physics steps.
    Matrix4 drawnWorldToCameraMatrix() const;
    /// Camera to clip space: the custom matrix when set, else from the fields above.
    Matrix4 projectionMatrix() const;
    /// Replaces the projection (an oblique near plane, for instance) until resetProjectionMatrix().
    void setProjectionMatrix(const Matrix4& projection);
    void resetProjectionMatrix();
    bool hasCustomProjection() const { return m_customProjection; }
    /// This camera's projection with its near plane replaced by `clipPlane`, a plane in camera space
    /// (a, b, c, d with a x + b y + c z + d = 0, the kept side positive). Far and side planes stay.
    Matrix4 calculateObliqueMatrix(Vector4 clipPlane) const;

    /// World point -> screen pixels (x, y from the bottom left) and depth in units along the view.
    Vector3 worldToScreenPoint(Vector3 world) const;
    /// Screen pixels and a depth in units -> world point.
    Vector3 screenToWorldPoint(Vector3 screen) const;
    /// World point -> viewport fractions (0..1 across the viewport) and depth in units.
    Vector3 worldToViewportPoint(Vector3 world) const;
    /// Pixel size of what this camera draws into (target texture or screen), before the viewport rect.
    int targetWidth() const;
    int targetHeight() const;

    /// Limits drawing (the clear included) to a rectangle of the target in pixels (x, y from the bottom
    /// left, width, height): what lies outside stays as it was. For renders of which only a part is shown.
    /// Not saved in scene files.
    void setScissor(int x, int y, int width, int height);
    void clearScissor() { m_scissorSet = false; }
    bool hasScissor() const { return m_scissorSet; }
    /// The rectangle set by setScissor: x, y, width, height.
    const int* scissor() const { return m_scissor; }

    /// Draws the camera once now, into its target texture (or the screen), with its own clear flags.
    /// Works on disabled cameras; counts one camera render.
    void render();

    /// The first enabled camera tagged "MainCamera" in the open scene, in the order cameras were made;
    /// null when there is none.
    static Camera* main();
    /// The same search in one scene.
    static Camera* mainIn(Scene& scene);
    /// Order of making, for equal depths.
    std::uint64_t serial() const { return m_serial; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::uint64_t m_serial;
    float m_aspect = 0.0f;
    bool m_aspectSet = false;
    bool m_customProjection = false;
    bool m_scissorSet = false;
    int m_scissor[4] = {0, 0, 0, 0};
    Matrix4 m_projection{1.0f};
};

} // namespace engine
