#pragma once
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/detail/Gl.h"
#include "engine/render/detail/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Camera;
class Light;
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

/// Draws a camera's view of a RenderSystem's scene: shadow map, clear, opaque front to back, the sky
/// where nothing opaque was drawn, transparent back to front, the resolve of the multisampled image,
/// then post-processing for screen cameras. Keeps its lists, shadow map
/// and post-processing targets between frames so that a frame allocates nothing once warm.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();

    void renderCamera(RenderSystem& system, Camera& camera);
    /// See RenderSystem::shareShadows.
    void shareShadows(const Camera& lens, Vector3 position, Quaternion rotation);
    /// Forgets the frame's shared shadow map and the views it was to cover.
    void endFrame();

    /// A shadow map has texels of about this size across the light (unit: m), within its least and most
    /// texels across: fitted to what receives shadows, a small room takes a small map, which costs a
    /// software rasteriser far less to fill.
    static constexpr float kShadowTexel = 0.03f;
    static constexpr int kMinShadowMapSize = 256;
    static constexpr int kMaxShadowMapSize = 2048;
    /// Views one shared shadow map can be asked to cover in a frame; more are left to their own maps.
    static constexpr int kMaxSharedViews = 48;
    /// A shared map is made only while it is at most this many times as wide as the widest view it covers,
    /// so that sharing never makes shadows visibly coarser.
    static constexpr float kMaxShareGrowth = 1.75f;
    /// Soft shadows: the distance between the four filtered look-ups, about the width of their penumbra:
    /// this much in the world (unit: m), and never under kSoftShadowTexels texels of the map.
    static constexpr float kSoftShadowWidth = 0.04f;
    static constexpr float kSoftShadowTexels = 1.5f;

private:
    /// The part of a view that shows shadows, as a sphere: centre xyz, radius w.
    struct ShadowFocus {
        Vector4 sphere{0.0f};
        std::uint32_t mask = 0;
    };
    static Vector4 shadowSphere(const Matrix4& worldToCamera, float fieldOfView, float aspect,
                                bool orthographic, float orthographicSize, float nearClip, float farClip,
                                const Light& light);
    void collect(RenderSystem& system, const Camera& camera, const Frustum& frustum, const Matrix4& view);
    /// Shadow uniforms for this camera: the frame's shared map when it covers the camera, else its own map.
    void shadowsFor(RenderSystem& system, const Camera& camera, const Light& light, ViewUniforms& uniforms);
    bool renderShadowMap(RenderSystem& system, Vector4 sphere, std::uint32_t mask, const Light& light,
                         ViewUniforms& uniforms);
    void drawItems(std::size_t begin, std::size_t end);
    void postProcess(const PostProcessVolume& volume, RenderTexture& scene, const ViewUniforms& cameraView);
    Material* skyboxFor(RenderSystem& system, Camera& camera);
    /// The shadow map at `size` texels across, made again when it has another size.
    bool ensureShadowTarget(int size);
    /// The map size for receivers `extent` m across, kept while it stays fit (changes are rare and never
    /// back and forth at a threshold).
    int shadowMapSizeFor(float extent) const;
    /// The multisampled framebuffer a camera render of `width` x `height` draws into before its resolve;
    /// 0 when the device cannot make one. `alpha`: the target it resolves into has an alpha channel (a
    /// resolve needs the same colour format on both sides; a browser's screen may have none).
    GLuint ensureMultisample(int width, int height, int samples, bool alpha);
    void releaseMultisample(int slot);
    /// The texture in `slot`, remade when its size differs.
    static std::shared_ptr<RenderTexture>& ensureTarget(std::shared_ptr<RenderTexture>& slot, int width,
                                                        int height, int depth);

    std::vector<DrawItem> m_items;
    std::vector<DrawItem> m_casters;
    /// Model matrices of objects drawn between physics steps (DrawnPose), which items point into; reserved
    /// for every renderer before a list is made, so the pointers hold.
    std::vector<Matrix4> m_itemModels;
    std::vector<Matrix4> m_casterModels;

    GLuint m_shadowTexture = 0;
    GLuint m_shadowFramebuffer = 0;
    int m_shadowSize = 0;
    std::uint32_t m_shadowGeneration = 0;

    /// A view a shared map is to cover: its pose and lens, fitted once the light is known.
    struct SharePose {
        Matrix4 worldToCamera{1.0f};
        float fieldOfView = 60.0f, aspect = 1.0f;
        bool orthographic = false;
        float orthographicSize = 5.0f, nearClip = 0.3f, farClip = 1000.0f;
        std::uint32_t mask = 0;
    };
    SharePose m_sharePoses[kMaxSharedViews];
    int m_shareCount = 0;
    bool m_shareOverflow = false;
    enum class Shared { None, Made, Spent } m_shared = Shared::None;
    ShadowFocus m_sharedFocus;
    ViewUniforms m_sharedUniforms;

    /// Colour and depth with several samples per pixel, shared by every camera render of one size and
    /// colour format (each render resolves before the next begins): [0] without alpha, [1] with.
    struct Multisample {
        GLuint framebuffer = 0, colour = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
        std::uint32_t generation = 0;
        bool failed = false;
    } m_multisample[2];

    std::unique_ptr<Material> m_defaultSky;
    std::unique_ptr<Material> m_shadowCaster;
    std::unique_ptr<Material> m_prefilter, m_downsample, m_upsample, m_uber;
    std::shared_ptr<RenderTexture> m_sceneTarget;
    static constexpr int kBloomLevels = 4;
    std::shared_ptr<RenderTexture> m_bloom[kBloomLevels];
};

} // namespace engine::detail
