/*
 * Makes a light's depth map for a camera and fills in the shadow uniforms that go with it.
 * shadowsFor fits a sphere around the part of the view that can show shadows, then reuses the
 * frame's shared map, makes it, or makes one for this camera alone. renderShadowMap narrows that
 * sphere to the receivers, gathers casters and draws them unless the texture already holds the
 * same picture. There is one texture, so drawing a new map overwrites the last. Views given to
 * shareShadows count only until the shared map has been made or given up, and endFrame starts this
 * over.
 */
#include "engine/render/detail/ShadowMaps.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/detail/Device.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine::detail {

// A blended pose has to be computed, so it is stored in `scratch` and the reference points there.
// The caller must reserve room for every push beforehand: a reallocation would leave earlier
// references dangling.
const Matrix4& drawnModel(const Transform& t, std::vector<Matrix4>& scratch) {
    if (!DrawnPose::isBlended(t)) return t.localToWorldMatrix();
    scratch.push_back(DrawnPose::localToWorld(t));
    return scratch.back();
}

ShadowMaps::ShadowMaps() {
    // Without this shader the material stays null, and renderShadowMap returns false before doing
    // anything.
    if (auto shader = Shader::find("Hidden/Shadow Caster"))
        m_shadowCaster = std::make_unique<Material>(std::move(shader), "Hidden/Shadow Caster");
    m_casters.reserve(256);
    m_candidate.reserve(256);
    // m_candidate and this list trade buffers in keep, so both are given the same room.
    m_drawn.casters.reserve(256);
}

ShadowMaps::~ShadowMaps() {
    Device::current().destroyTarget(m_shadowTarget);
}

// `extent` is the map's width in metres. It is turned into texels and rounded up to a multiple of
// 128 before clamping: 1000 texels are 7.8 steps, so 8 steps or 1024.
int ShadowMaps::shadowMapSizeFor(float extent) const {
    constexpr int kStep = 128;
    const int needed = std::clamp(static_cast<int>(std::ceil(extent / kShadowTexel / kStep)) * kStep,
                                  kMinShadowMapSize, kMaxShadowMapSize);
    // Kept while a little larger than needed, so that a view moving about does not remake it.
    if (m_shadowSize >= needed && static_cast<float>(m_shadowSize) * 0.75f <= static_cast<float>(needed))
        return m_shadowSize;
    // Reached when the present map is too small or more than a third larger than needed: 2048 is
    // kept for a need of 1536 (exactly three quarters) but not for 1408.
    return needed;
}

bool ShadowMaps::ensureShadowTarget(int size) {
    Device& device = Device::current();
    if (device.owns(m_shadowTarget) && m_shadowSize == size) return true;
    // The new texture holds no picture. Were this left true, keep could match the old caster list
    // and the empty map would be used.
    m_drawnValid = false;
    device.destroyTarget(m_shadowTarget);
    m_shadowSize = size;
    bool ok = false;
    m_shadowTarget = device.createShadowTarget(size, ok);
    return ok;
}

// Returns a world-space sphere, centre in xyz and radius in w, around the view from its near plane
// to the shadow distance or far plane, whichever is nearer. A sphere keeps its size as the camera
// turns, where a fitted box would not.
Vector4 ShadowMaps::shadowSphere(const Matrix4& worldToCamera, float fieldOfView, float aspect,
                                 bool orthographic, float orthographicSize, float nearClip, float farClip,
                                 const Light& light) {
    const float nearPlane = std::max(nearClip, 0.01f);
    // Keeps the slice at least 0.01 deep so that its matrix can be inverted: a near plane of 5
    // with a shadow distance of 3 gives a far plane of 5.01.
    const float farPlane = std::max(std::min(farClip, light.shadowDistance), nearPlane + 0.01f);
    const Matrix4 slice = orthographic
                              ? glm::orthoLH_NO(-orthographicSize * aspect, orthographicSize * aspect,
                                                -orthographicSize, orthographicSize, nearPlane, farPlane)
                              : math::perspective(fieldOfView, aspect, nearPlane, farPlane);
    const Matrix4 inverseSlice = glm::inverse(slice * worldToCamera);
    Vector3 corners[8];
    Vector3 centre(0.0f);
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of `i` choose the side in x, y and z: 5 is binary 101, so the corner (1,
        // -1, 1). Dividing by w below undoes the perspective.
        const Vector4 p = inverseSlice * Vector4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        corners[i] = Vector3(p) / p.w;
        centre += corners[i] / 8.0f;
    }
    float radius = 0.0f;
    for (const Vector3& c : corners)
        radius = std::max(radius, glm::length(c - centre));
    return Vector4(centre, radius);
}

void ShadowMaps::shareShadows(const Camera& lens, Vector3 position, Quaternion rotation) {
    // A view that cannot be recorded calls off sharing for the whole frame, since a shared map
    // made without it might not cover it. The cameras then get maps of their own.
    if (m_shareCount == kMaxSharedViews) {
        m_shareOverflow = true;
        return;
    }
    // The sphere needs the light's shadow distance, so the view is kept and fitted when the map is made.
    m_sharePoses[m_shareCount++] = {glm::inverse(math::trs(position, rotation, Vector3(1.0f))),
                                    lens.fieldOfView,
                                    lens.aspect(),
                                    lens.orthographic,
                                    lens.orthographicSize,
                                    lens.nearClipPlane,
                                    lens.farClipPlane,
                                    lens.cullingMask.value};
}

// m_drawn and m_drawnValid are left alone on purpose: they describe what the texture holds, which
// the next frame may use again.
void ShadowMaps::endFrame() {
    m_shareCount = 0;
    m_shareOverflow = false;
    m_shared = Shared::None;
}

namespace {
// True when `inner` lies within `outer`, with a millimetre allowed for rounding. In a sphere of
// radius 10, one of radius 4 fits with its centre 6 away but not 6.5.
bool covers(Vector4 outer, Vector4 inner) {
    return glm::distance(Vector3(outer), Vector3(inner)) + inner.w <= outer.w + 1e-3f;
}
/// The smallest sphere around both spheres.
Vector4 enclose(Vector4 a, Vector4 b) {
    // These two returns also take out coinciding centres, so `d` cannot be 0 in the division
    // below.
    if (covers(a, b)) return a;
    if (covers(b, a)) return b;
    const Vector3 ca(a), cb(b);
    const float d = glm::distance(ca, cb);
    // Radii 2 and 3 with centres 5 apart give r = 5, and the centre moves (5 - 2) / 5 of the way
    // from a to b. It is then 3 from a and 2 from b, and both far sides lie exactly 5 away.
    const float r = (d + a.w + b.w) * 0.5f;
    const Vector3 c = ca + (cb - ca) * ((r - a.w) / d);
    return Vector4(c, r);
}
} // namespace

// When no map results, the shadow fields stay as the caller passed them, so `uniforms.shadowMap`
// should come in as 0, which ShaderProgram::setView turns into strength 0.
void ShadowMaps::shadowsFor(RenderSystem& system, const Camera& camera, const Light& light,
                            ViewUniforms& uniforms) {
    const Vector4 own = shadowSphere(camera.drawnWorldToCameraMatrix(), camera.fieldOfView, camera.aspect(),
                                     camera.orthographic, camera.orthographicSize, camera.nearClipPlane,
                                     camera.farClipPlane, light);
    const std::uint32_t mask = camera.cullingMask.value;
    // The mask test asks that every layer of this camera is also in the shared map: 0101 passes
    // against 0111, while 1000 does not.
    if (m_shared == Shared::Made && covers(m_sharedFocus.sphere, own) && (mask & ~m_sharedFocus.mask) == 0) {
        uniforms.shadowMatrix = m_sharedUniforms.shadowMatrix;
        uniforms.shadowStrength = m_sharedUniforms.shadowStrength;
        uniforms.shadowSoftness = m_sharedUniforms.shadowSoftness;
        uniforms.shadowMap = m_sharedUniforms.shadowMap;
        return;
    }
    // Tried once a frame, because each way out of this block moves m_shared on from None. The
    // union starts from this camera's own sphere, so the map covers this view as well as the
    // announced ones.
    if (m_shared == Shared::None && m_shareCount > 0 && !m_shareOverflow) {
        Vector4 sphere = own;
        float widest = own.w;
        std::uint32_t masks = mask;
        for (int i = 0; i < m_shareCount; ++i) {
            const SharePose& p = m_sharePoses[i];
            const Vector4 s = shadowSphere(p.worldToCamera, p.fieldOfView, p.aspect, p.orthographic,
                                           p.orthographicSize, p.nearClip, p.farClip, light);
            sphere = enclose(sphere, s);
            widest = std::max(widest, s.w);
            masks |= p.mask;
        }
        // Views far apart would stretch one map over the space between them and coarsen its
        // texels, so the joint sphere may only outgrow the widest single one by a fixed factor.
        // Beyond that, this camera falls through to its own map.
        if (sphere.w <= widest * kMaxShareGrowth) {
            // A little room, so that a pose that moves a hair before drawing still finds itself covered.
            sphere.w = std::ceil((sphere.w + 0.25f) * 16.0f) / 16.0f;
            // If this fails the camera goes without shadows; its smaller sphere is not tried
            // afterwards.
            m_shared = renderShadowMap(system, sphere, masks, light, uniforms) ? Shared::Made : Shared::Spent;
            m_sharedFocus = {sphere, masks};
            m_sharedUniforms = uniforms;
            return;
        }
        m_shared = Shared::Spent;
    }
    // This camera's own map replaces the shared one in the one shadow texture.
    if (m_shared == Shared::Made) m_shared = Shared::Spent;
    Vector4 sphere = own;
    // Rounded up to the next sixteenth: 12.03 becomes 193 / 16 = 12.0625.
    sphere.w = std::ceil(sphere.w * 16.0f) / 16.0f; // steadier texel size while the camera turns
    renderShadowMap(system, sphere, mask, light, uniforms);
}

// Goes over the renderers twice: receivers settle which square of light space the map covers, then
// casters are picked against that square. `uniforms` is written only at the end, so each false
// return leaves it untouched.
bool ShadowMaps::renderShadowMap(RenderSystem& system, Vector4 sphere, std::uint32_t mask, const Light& light,
                                 ViewUniforms& uniforms) {
    if (!m_shadowCaster) return false;
    const Vector3 centre(sphere);
    const float radius = sphere.w;
    const LayerMask casterMask(mask);

    const Vector3 direction = light.direction();
    // Built from the light's rotation alone, with its origin at the world's. The texel grid used
    // below is therefore fixed in the world; if it followed the camera, snapping to it would
    // steady nothing.
    const Matrix4 lightView =
        glm::inverse(math::trs(Vector3(0.0f), math::lookRotation(direction), Vector3(1.0f)));
    Vector3 c = Vector3(lightView * Vector4(centre, 1.0f));

    // Only what receives shadows needs the map: across the light, the map covers the part of the view's
    // sphere where receivers are (in a room, the room), so its texels are as small as the room allows.
    Vector2 lo(c.x + radius, c.y + radius), hi(c.x - radius, c.y - radius);
    m_casterModels.clear();
    // Each renderer can push one matrix per pass, hence twice the count. m_casters keeps pointers
    // into this vector until the map is drawn, so it must not reallocate.
    m_casterModels.reserve(system.renderers().size() * 2);
    for (MeshRenderer* r : system.renderers()) {
        if (!r->isActiveAndEnabled() || !r->receiveShadows ||
            r->shadowCastingMode == ShadowCastingMode::ShadowsOnly)
            continue;
        const GameObject& object = r->gameObject();
        if (!casterMask.contains(object.layer())) continue;
        const MeshFilter* filter = object.getComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        const Matrix4& model = drawnModel(object.transform(), m_casterModels);
        const Bounds inLight = filter->mesh->bounds().transformed(lightView * model);
        const Vector3 bmin = inLight.min(), bmax = inLight.max();
        // Only depth is tested here; what sticks out sideways is cut off by the clamp after the
        // loop.
        if (bmax.z < c.z - radius || bmin.z > c.z + radius) continue;
        lo = glm::min(lo, Vector2(bmin));
        hi = glm::max(hi, Vector2(bmax));
    }
    // With no receiver found, `lo` is still at centre plus radius and `hi` at centre minus radius.
    // The clamp leaves them crossed, and the test below returns false.
    lo = glm::max(lo, Vector2(c.x - radius, c.y - radius));
    hi = glm::min(hi, Vector2(c.x + radius, c.y + radius));
    if (hi.x <= lo.x || hi.y <= lo.y) return false; // nothing in view takes a shadow
    // Sizes in steps of 1/16 m and centres on whole texels, so that shadow edges hold still while the view
    // moves and the receivers stay.
    const float half = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f * 16.0f) / 16.0f;
    // The map is square, so the longer side decides. An area of 5.03 by 3 m has a half side of
    // 2.515, rounded up to 41 / 16 = 2.5625, and asks for 5.125 m.
    const int mapSize = shadowMapSizeFor(2.0f * half);
    if (!ensureShadowTarget(mapSize)) return false;
    const float texel = 2.0f * half / static_cast<float>(mapSize);
    // With half = 8 and 1024 texels a texel is 0.015625 m, so a centre at 3.147 snaps to 201
    // texels, 3.140625. From here c.x and c.y are the map's centre, while c.z is still the
    // sphere's.
    c.x = std::floor((lo.x + hi.x) * 0.5f / texel) * texel;
    c.y = std::floor((lo.y + hi.y) * 0.5f / texel) * texel;

    m_casters.clear();
    float nearest = c.z - radius;
    for (MeshRenderer* r : system.renderers()) {
        if (!r->isActiveAndEnabled() || !r->castsShadows()) continue;
        const GameObject& object = r->gameObject();
        if (!casterMask.contains(object.layer())) continue;
        const MeshFilter* filter = object.getComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        const Matrix4& model = drawnModel(object.transform(), m_casterModels);
        const Bounds inLight = filter->mesh->bounds().transformed(lightView * model);
        const Vector3 blo = inLight.min(), bhi = inLight.max();
        // Light travels along z here, so a caster beside the square cannot throw a shadow into it.
        if (bhi.x < c.x - half || blo.x > c.x + half || bhi.y < c.y - half || blo.y > c.y + half) continue;
        // Only casters behind the sphere are dropped. Those in front still shade it from outside
        // the view, so they pull `nearest` towards the light instead.
        if (blo.z > c.z + radius) continue;
        nearest = std::min(nearest, blo.z);
        m_casters.push_back({filter->mesh.get(), &model});
    }
    if (m_casters.empty()) return false;

    // The depth range on a 1/16 m grid too: a view that moves a hair (a player settling on the floor) must
    // not change the map's projection, or a still room's map would be drawn again every frame.
    const float zNear = std::floor((nearest - 0.5f) * 16.0f) / 16.0f;
    // For the near side, a nearest caster at 3.3 gives floor(2.8 x 16) / 16 = 2.75. Near rounds
    // down and far up, so the snapping never cuts into the range.
    const float zFar = std::ceil((c.z + radius) * 16.0f) / 16.0f;
    const Matrix4 projection = glm::orthoLH_NO(c.x - half, c.x + half, c.y - half, c.y + half, zNear, zFar);
    const Matrix4 lightViewProjection = projection * lightView;

    Device& device = Device::current();
    ++device.frame().shadowMaps;
    // When keep returns false it has already recorded the new state, so drawCasters must follow to
    // make the texture match it.
    if (keep(lightViewProjection, light.shadowBias)) {
        ++device.frame().shadowMapsKept;
    } else if (!drawCasters(lightView, projection, mapSize, light.shadowBias)) {
        return false;
    }

    // Takes clip space from -1..1 to 0..1 by halving first and then adding 0.5. The projection is
    // orthographic, so no division by w is needed.
    const Matrix4 toTexture =
        glm::translate(Matrix4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4(1.0f), Vector3(0.5f));
    uniforms.shadowMatrix = toTexture * lightViewProjection;
    uniforms.shadowStrength = math::clamp01(light.shadowStrength);
    // In the map's uv units: the map spans 2 x half metres.
    uniforms.shadowSoftness =
        light.shadows == LightShadows::Soft
            ? std::max(kSoftShadowWidth / (2.0f * half), kSoftShadowTexels / static_cast<float>(mapSize))
            : 0.0f;
    uniforms.shadowMap = Device::current().depthTextureName(m_shadowTarget);
    return true;
}

// Each matrix entry may differ by the tolerance, so a pose that merely trembles does not count as
// moved. The version catches a mesh that changed behind the same pointer.
bool ShadowMaps::KeptCaster::sameAs(const KeptCaster& other) const {
    if (mesh != other.mesh || version != other.version) return false;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(objectToWorld[c][r] - other.objectToWorld[c][r]) > kKeptPoseTolerance) return false;
    return true;
}

bool ShadowMaps::keep(const Matrix4& lightViewProjection, float bias) {
    m_candidate.clear();
    // Matrices are copied because the pointers in m_casters are good only until the next map is
    // made. Order counts in the comparison: the same casters listed differently are drawn again.
    for (const Caster& c : m_casters)
        m_candidate.push_back({c.mesh, c.mesh->version(), *c.objectToWorld});
    // Compared with what the map was drawn from, not with the last frame, so that small changes never add
    // up unseen.
    if (m_drawnValid && m_drawn.lightViewProjection == lightViewProjection && m_drawn.bias == bias &&
        std::equal(m_drawn.casters.begin(), m_drawn.casters.end(), m_candidate.begin(), m_candidate.end(),
                   [](const KeptCaster& a, const KeptCaster& b) { return a.sameAs(b); }))
        return true;
    m_drawn.lightViewProjection = lightViewProjection;
    m_drawn.bias = bias;
    std::swap(m_drawn.casters, m_candidate);
    // Stays false until drawCasters has finished, so a drawing given up part way is never taken
    // for a complete map.
    m_drawnValid = false;
    return false;
}

// Leaves the map's framebuffer, viewport and view in force, so the caller must set its own again
// before drawing the camera's image.
bool ShadowMaps::drawCasters(const Matrix4& lightView, const Matrix4& projection, int mapSize, float bias) {
    Device& device = Device::current();
    device.bindFramebuffer(device.framebufferName(m_shadowTarget));
    device.viewport(0, 0, mapSize, mapSize);
    device.clear(0, 0, 0, 0, false, true);
    ViewUniforms shadowView;
    shadowView.view = lightView;
    shadowView.projection = projection;
    shadowView.viewProjection = projection * lightView;
    shadowView.targetWidth = shadowView.targetHeight = mapSize;
    // Must come before the material and meshes, so that they are drawn with the light's matrices
    // and not those of an earlier view.
    Renderer::beginView(shadowView);
    if (!Renderer::bindMaterial(*m_shadowCaster)) return false;
    // Pushes the stored depth away from the light so that surfaces do not shadow themselves. The
    // bias changes the picture, which is why keep compares it too.
    device.setPolygonOffset(1.5f, 4.0f * bias);
    for (const Caster& caster : m_casters)
        Renderer::drawMesh(*caster.mesh, -1, *caster.objectToWorld, false);
    device.noPolygonOffset();

    m_drawnValid = true;
    return true;
}

} // namespace engine::detail
