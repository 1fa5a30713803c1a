#pragma once
#include "engine/core/Math.h"
#include "engine/render/GpuHandle.h"
#include "engine/render/detail/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Camera;
class Light;
class Material;
class Mesh;
class RenderSystem;
class Transform;
} // namespace engine

namespace engine::detail {

/// Where an object is drawn: its own world matrix, or its pose between physics steps kept in `scratch`
/// (reserved by the caller, so that earlier results stay valid).
const Matrix4& drawnModel(const Transform& transform, std::vector<Matrix4>& scratch);

/// The main light's shadow map for a RenderSystem's camera renders: one depth texture fitted to what
/// receives shadows in a view, shared by the frame's views where one map covers them all, and drawn again
/// only when what it holds would change (a still scene keeps its map from frame to frame).
class ShadowMaps {
public:
    ShadowMaps();
    ~ShadowMaps();
    ShadowMaps(const ShadowMaps&) = delete;
    ShadowMaps& operator=(const ShadowMaps&) = delete;

    /// Shadow uniforms for this camera: the frame's shared map when it covers the camera, else its own map.
    void shadowsFor(RenderSystem& system, const Camera& camera, const Light& light, ViewUniforms& uniforms);
    /// See RenderSystem::shareShadows.
    void shareShadows(const Camera& lens, Vector3 position, Quaternion rotation);
    /// Forgets the frame's shared map and the views it was to cover (the texture and what it holds stay).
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
    struct Focus {
        Vector4 sphere{0.0f};
        std::uint32_t mask = 0;
    };
    static Vector4 shadowSphere(const Matrix4& worldToCamera, float fieldOfView, float aspect,
                                bool orthographic, float orthographicSize, float nearClip, float farClip,
                                const Light& light);
    bool renderShadowMap(RenderSystem& system, Vector4 sphere, std::uint32_t mask, const Light& light,
                         ViewUniforms& uniforms);
    /// The shadow map at `size` texels across, made again when it has another size.
    bool ensureShadowTarget(int size);
    /// The map size for receivers `extent` m across, kept while it stays fit (changes are rare and never
    /// back and forth at a threshold).
    int shadowMapSizeFor(float extent) const;

    /// What a map was drawn from: the same again draws the same depths, so the texture is kept.
    struct Caster {
        Mesh* mesh = nullptr;
        const Matrix4* objectToWorld = nullptr;
    };
    struct KeptCaster {
        const Mesh* mesh = nullptr;
        std::uint64_t version = 0;
        Matrix4 objectToWorld{1.0f};
        /// The same mesh, and a pose within kKeptPoseTolerance of this one.
        bool sameAs(const KeptCaster& other) const;
    };
    /// A resting body's pose wanders by float noise (about 1e-8) from frame to frame; a change this small
    /// (in m, for a point one unit from the object's origin) moves its shadow by far less than a texel.
    static constexpr float kKeptPoseTolerance = 1e-4f;
    struct Drawn {
        Matrix4 lightViewProjection{0.0f};
        float bias = 0.0f;
        std::vector<KeptCaster> casters;
    };
    /// True when the map already holds m_casters seen so, else records them as what it is to hold.
    bool keep(const Matrix4& lightViewProjection, float bias);
    bool drawCasters(const Matrix4& lightView, const Matrix4& projection, int mapSize, float bias);

    std::vector<Caster> m_casters;
    std::vector<KeptCaster> m_candidate;
    /// Drawn poses (DrawnPose) of the objects above, which m_casters point into.
    std::vector<Matrix4> m_casterModels;
    Drawn m_drawn;
    bool m_drawnValid = false;

    RenderTargetHandle m_shadowTarget;
    int m_shadowSize = 0;
    std::unique_ptr<Material> m_shadowCaster;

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
    Focus m_sharedFocus;
    ViewUniforms m_sharedUniforms;
};

} // namespace engine::detail
