#pragma once
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/GpuHandle.h"
#include "engine/render/detail/Renderer.h"
#include "engine/render/detail/ShadowMaps.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Camera;
class Material;
class Mesh;
class PostProcessVolume;
class RenderSystem;
class RenderTexture;
} // namespace engine

namespace engine::detail {

/// Six planes (a, b, c, d; inside when a x + b y + c z + d >= 0) of a view-projection's frustum.
struct Frustum {
    Vector4 planes[6];
    static Frustum fromMatrix(const Matrix4& viewProjection);
    bool intersects(const Bounds& worldBounds) const;
};

/// One thing to draw in a view.
struct DrawItem {
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    const Matrix4* objectToWorld = nullptr;
    int subMesh = 0;
    int queue = 2000;
    float distance = 0.0f; ///< view depth of the bounds' centre
    bool receiveShadows = true;
};

/// Draws a camera's view of a RenderSystem's scene: shadow map (ShadowMaps), clear, opaque front to back, the
/// sky where nothing opaque was drawn, transparent back to front, the resolve of the multisampled image, then
/// post-processing for screen cameras. Keeps its lists, shadow map and post-processing targets between frames
/// so that a frame allocates nothing once warm.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();

    void renderCamera(RenderSystem& system, Camera& camera);
    /// See RenderSystem::shareShadows.
    void shareShadows(const Camera& lens, Vector3 position, Quaternion rotation);
    /// Forgets the frame's shared shadow map and the views it was to cover.
    void endFrame();

private:
    void collect(RenderSystem& system, const Camera& camera, const Frustum& frustum, const Matrix4& view);
    void drawItems(std::size_t begin, std::size_t end);
    void postProcess(const PostProcessVolume& volume, RenderTexture& scene, const ViewUniforms& cameraView);
    Material* skyboxFor(RenderSystem& system, Camera& camera);
    /// The multisampled framebuffer a camera render of `width` x `height` draws into (from its lower left
    /// corner) before its resolve; 0 when the device cannot make one. It may be larger: it holds every
    /// render of the frame, so views smaller than the screen do not make it again twice a frame. `alpha`:
    /// the target it resolves into has an alpha channel (a resolve needs the same colour format on both
    /// sides; a browser's screen may have none).
    RenderTargetHandle ensureMultisample(int width, int height, int samples, bool alpha);
    void releaseMultisample(int slot);
    /// The texture in `slot`, remade when its size differs.
    static std::shared_ptr<RenderTexture>& ensureTarget(std::shared_ptr<RenderTexture>& slot, int width,
                                                        int height, int depth);

    std::vector<DrawItem> m_items;
    /// Model matrices of objects drawn between physics steps (DrawnPose), which items point into; reserved
    /// for every renderer before a list is made, so the pointers hold.
    std::vector<Matrix4> m_itemModels;

    ShadowMaps m_shadows;

    /// Colour and depth with several samples per pixel, shared by every camera render of one colour format
    /// (each render resolves before the next begins): [0] without alpha, [1] with. `frameWidth` and
    /// `frameHeight`: the largest render asked for in this frame, what it is made again at.
    struct Multisample {
        RenderTargetHandle target;
        int width = 0, height = 0, samples = 0;
        bool failed = false;
        int frameWidth = 0, frameHeight = 0;
    } m_multisample[2];

    std::unique_ptr<Material> m_defaultSky;
    std::unique_ptr<Material> m_prefilter, m_downsample, m_upsample, m_uber;
    std::shared_ptr<RenderTexture> m_sceneTarget;
    static constexpr int kBloomLevels = 4;
    std::shared_ptr<RenderTexture> m_bloom[kBloomLevels];
};

} // namespace engine::detail
