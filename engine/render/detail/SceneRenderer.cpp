#include "engine/render/detail/SceneRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/GlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Skybox.h"
#include "engine/render/detail/Device.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::detail {

namespace {

const Matrix4 kIdentity{1.0f};

Vector4 row(const Matrix4& m, int r) {
    return {m[0][r], m[1][r], m[2][r], m[3][r]};
}

std::unique_ptr<Material> hiddenMaterial(const char* shader) {
    auto s = Shader::find(shader);
    return s ? std::make_unique<Material>(std::move(s), shader) : nullptr;
}

bool opaqueQueue(int queue) {
    return queue <= 2500;
}

} // namespace

Frustum Frustum::fromMatrix(const Matrix4& m) {
    Frustum f;
    const Vector4 r0 = row(m, 0), r1 = row(m, 1), r2 = row(m, 2), r3 = row(m, 3);
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    for (Vector4& p : f.planes) {
        const float len = glm::length(Vector3(p));
        if (len > 0.0f) p /= len;
    }
    return f;
}

bool Frustum::intersects(const Bounds& b) const {
    for (const Vector4& p : planes) {
        const Vector3 n(p);
        const float reach = glm::dot(glm::abs(n), b.extents);
        if (glm::dot(n, b.center) + p.w + reach < 0.0f) return false;
    }
    return true;
}

SceneRenderer::SceneRenderer() {
    m_defaultSky = hiddenMaterial("Skybox/Procedural");
    m_shadowCaster = hiddenMaterial("Hidden/Shadow Caster");
    m_prefilter = hiddenMaterial("Hidden/PostProcess/Prefilter");
    m_downsample = hiddenMaterial("Hidden/PostProcess/Downsample");
    m_upsample = hiddenMaterial("Hidden/PostProcess/Upsample");
    m_uber = hiddenMaterial("Hidden/PostProcess/Uber");
    m_items.reserve(256);
    m_casters.reserve(256);
}

SceneRenderer::~SceneRenderer() {
    if (m_shadowGeneration == Device::generation()) {
        if (m_shadowTexture) glDeleteTextures(1, &m_shadowTexture);
        if (m_shadowFramebuffer) glDeleteFramebuffers(1, &m_shadowFramebuffer);
        Device::current().invalidateState();
    }
    releaseMultisample(0);
    releaseMultisample(1);
}

void SceneRenderer::releaseMultisample(int slot) {
    Multisample& m = m_multisample[slot];
    if (m.generation == Device::generation()) {
        if (m.framebuffer) glDeleteFramebuffers(1, &m.framebuffer);
        const GLuint buffers[2] = {m.colour, m.depth};
        glDeleteRenderbuffers(2, buffers);
        Device::current().invalidateState();
    }
    m = {};
}

GLuint SceneRenderer::ensureMultisample(int width, int height, int samples, bool alpha) {
    Multisample& m = m_multisample[alpha ? 1 : 0];
    if (m.generation == Device::generation() && m.width == width && m.height == height &&
        m.samples == samples)
        return m.failed ? 0 : m.framebuffer;
    releaseMultisample(alpha ? 1 : 0);
    m.generation = Device::generation();
    m.width = width;
    m.height = height;
    m.samples = samples;
    glGenRenderbuffers(1, &m.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m.colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, alpha ? GL_RGBA8 : GL_RGB8, width, height);
    glGenRenderbuffers(1, &m.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m.framebuffer);
    Device::current().bindFramebuffer(m.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    checkGl("SceneRenderer::ensureMultisample");
    if (!complete) {
        // Drawn without anti-aliasing from now on at this size, rather than asked again every frame.
        Log::warning("multisampled target " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                     std::to_string(samples) + " incomplete: drawing without anti-aliasing");
        m.failed = true;
        return 0;
    }
    return m.framebuffer;
}

std::shared_ptr<RenderTexture>& SceneRenderer::ensureTarget(std::shared_ptr<RenderTexture>& slot, int width,
                                                            int height, int depth) {
    if (!slot || slot->width() != width || slot->height() != height) {
        slot = std::make_shared<RenderTexture>(width, height, depth);
    }
    return slot;
}

int SceneRenderer::shadowMapSizeFor(float extent) const {
    constexpr int kStep = 128;
    const int needed = std::clamp(static_cast<int>(std::ceil(extent / kShadowTexel / kStep)) * kStep,
                                  kMinShadowMapSize, kMaxShadowMapSize);
    // Kept while a little larger than needed, so that a view moving about does not remake it.
    if (m_shadowSize >= needed && static_cast<float>(m_shadowSize) * 0.75f <= static_cast<float>(needed))
        return m_shadowSize;
    return needed;
}

bool SceneRenderer::ensureShadowTarget(int size) {
    Device* device = &Device::current();
    if (m_shadowTexture && m_shadowGeneration == Device::generation() && m_shadowSize == size) return true;
    if (m_shadowTexture && m_shadowGeneration == Device::generation()) {
        glDeleteTextures(1, &m_shadowTexture);
        glDeleteFramebuffers(1, &m_shadowFramebuffer);
        device->invalidateState();
    }
    m_shadowGeneration = Device::generation();
    m_shadowSize = size;
    glGenTextures(1, &m_shadowTexture);
    device->bindTexture(15, GL_TEXTURE_2D, m_shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // Each look-up compares four texels and blends them: even a hard shadow's edge is a ramp one texel wide
    // rather than a stair.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &m_shadowFramebuffer);
    device->bindFramebuffer(m_shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    return checkGl("SceneRenderer::ensureShadowTarget");
}

Material* SceneRenderer::skyboxFor(RenderSystem& system, Camera& camera) {
    if (const Skybox* own = camera.gameObject().getComponent<Skybox>();
        own && own->enabled() && own->material) {
        return own->material.get();
    }
    if (system.skybox()) return system.skybox().get();
    // Null when the built-in sky shader failed to load: the camera then shows its background colour.
    return m_defaultSky.get();
}

namespace {
// Where an object is drawn: its own world matrix, or its pose between physics steps kept in `scratch`.
const Matrix4& drawnModel(const Transform& t, std::vector<Matrix4>& scratch) {
    if (!DrawnPose::isBlended(t)) return t.localToWorldMatrix();
    scratch.push_back(DrawnPose::localToWorld(t));
    return scratch.back();
}
} // namespace

void SceneRenderer::collect(RenderSystem& system, const Camera& camera, const Frustum& frustum,
                            const Matrix4& view) {
    m_items.clear();
    m_itemModels.clear();
    m_itemModels.reserve(system.renderers().size());
    for (MeshRenderer* r : system.renderers()) {
        if (!r->isActiveAndEnabled() || r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        const GameObject& object = r->gameObject();
        if (!camera.cullingMask.contains(object.layer())) continue;
        const MeshFilter* filter = object.getComponent<MeshFilter>();
        if (!filter || !filter->mesh || r->materials.empty()) continue;
        Mesh& mesh = *filter->mesh;
        const Matrix4& model = drawnModel(object.transform(), m_itemModels);
        const Bounds world = mesh.bounds().transformed(model);
        if (!frustum.intersects(world)) continue;
        const float distance = (view * Vector4(world.center, 1.0f)).z;
        const int lastSubMesh = mesh.subMeshCount() - 1;
        for (std::size_t i = 0; i < r->materials.size(); ++i) {
            Material* material = r->materials[i].get();
            if (!material || !material->shader()) continue;
            m_items.push_back({&mesh, material, &model, std::min(static_cast<int>(i), lastSubMesh),
                               material->renderQueue(), distance, r->receiveShadows});
        }
    }
    for (ParticleEffect* p : system.particleEffects()) {
        if (!p->isActiveAndEnabled() || p->particleCount() == 0) continue;
        if (!camera.cullingMask.contains(p->gameObject().layer())) continue;
        Mesh& mesh = p->mesh();
        if (!frustum.intersects(mesh.bounds())) continue;
        Material* material = p->drawMaterial().get();
        if (!material || !material->shader()) continue;
        const float distance = (view * Vector4(mesh.bounds().center, 1.0f)).z;
        m_items.push_back({&mesh, material, &kIdentity, 0, material->renderQueue(), distance, false});
    }
}

Vector4 SceneRenderer::shadowSphere(const Matrix4& worldToCamera, float fieldOfView, float aspect,
                                    bool orthographic, float orthographicSize, float nearClip, float farClip,
                                    const Light& light) {
    const float nearPlane = std::max(nearClip, 0.01f);
    const float farPlane = std::max(std::min(farClip, light.shadowDistance), nearPlane + 0.01f);
    const Matrix4 slice = orthographic
                              ? glm::orthoLH_NO(-orthographicSize * aspect, orthographicSize * aspect,
                                                -orthographicSize, orthographicSize, nearPlane, farPlane)
                              : math::perspective(fieldOfView, aspect, nearPlane, farPlane);
    const Matrix4 inverseSlice = glm::inverse(slice * worldToCamera);
    Vector3 corners[8];
    Vector3 centre(0.0f);
    for (int i = 0; i < 8; ++i) {
        const Vector4 p = inverseSlice * Vector4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        corners[i] = Vector3(p) / p.w;
        centre += corners[i] / 8.0f;
    }
    float radius = 0.0f;
    for (const Vector3& c : corners)
        radius = std::max(radius, glm::length(c - centre));
    return Vector4(centre, radius);
}

void SceneRenderer::shareShadows(const Camera& lens, Vector3 position, Quaternion rotation) {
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

void SceneRenderer::endFrame() {
    m_shareCount = 0;
    m_shareOverflow = false;
    m_shared = Shared::None;
}

namespace {
bool covers(Vector4 outer, Vector4 inner) {
    return glm::distance(Vector3(outer), Vector3(inner)) + inner.w <= outer.w + 1e-3f;
}
/// The smallest sphere around both spheres.
Vector4 enclose(Vector4 a, Vector4 b) {
    if (covers(a, b)) return a;
    if (covers(b, a)) return b;
    const Vector3 ca(a), cb(b);
    const float d = glm::distance(ca, cb);
    const float r = (d + a.w + b.w) * 0.5f;
    const Vector3 c = ca + (cb - ca) * ((r - a.w) / d);
    return Vector4(c, r);
}
} // namespace

void SceneRenderer::shadowsFor(RenderSystem& system, const Camera& camera, const Light& light,
                               ViewUniforms& uniforms) {
    const Vector4 own = shadowSphere(camera.drawnWorldToCameraMatrix(), camera.fieldOfView, camera.aspect(),
                                     camera.orthographic, camera.orthographicSize, camera.nearClipPlane,
                                     camera.farClipPlane, light);
    const std::uint32_t mask = camera.cullingMask.value;
    if (m_shared == Shared::Made && covers(m_sharedFocus.sphere, own) && (mask & ~m_sharedFocus.mask) == 0) {
        uniforms.shadowMatrix = m_sharedUniforms.shadowMatrix;
        uniforms.shadowStrength = m_sharedUniforms.shadowStrength;
        uniforms.shadowSoftness = m_sharedUniforms.shadowSoftness;
        uniforms.shadowMap = m_sharedUniforms.shadowMap;
        return;
    }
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
        if (sphere.w <= widest * kMaxShareGrowth) {
            // A little room, so that a pose that moves a hair before drawing still finds itself covered.
            sphere.w = std::ceil((sphere.w + 0.25f) * 16.0f) / 16.0f;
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
    sphere.w = std::ceil(sphere.w * 16.0f) / 16.0f; // steadier texel size while the camera turns
    renderShadowMap(system, sphere, mask, light, uniforms);
}

bool SceneRenderer::renderShadowMap(RenderSystem& system, Vector4 sphere, std::uint32_t mask,
                                    const Light& light, ViewUniforms& uniforms) {
    if (!m_shadowCaster) return false;
    const Vector3 centre(sphere);
    const float radius = sphere.w;
    const LayerMask casterMask(mask);

    const Vector3 direction = light.direction();
    const Matrix4 lightView =
        glm::inverse(math::trs(Vector3(0.0f), math::lookRotation(direction), Vector3(1.0f)));
    Vector3 c = Vector3(lightView * Vector4(centre, 1.0f));

    // Only what receives shadows needs the map: across the light, the map covers the part of the view's
    // sphere where receivers are (in a room, the room), so its texels are as small as the room allows.
    Vector2 lo(c.x + radius, c.y + radius), hi(c.x - radius, c.y - radius);
    m_casterModels.clear();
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
        if (bmax.z < c.z - radius || bmin.z > c.z + radius) continue;
        lo = glm::min(lo, Vector2(bmin));
        hi = glm::max(hi, Vector2(bmax));
    }
    lo = glm::max(lo, Vector2(c.x - radius, c.y - radius));
    hi = glm::min(hi, Vector2(c.x + radius, c.y + radius));
    if (hi.x <= lo.x || hi.y <= lo.y) return false; // nothing in view takes a shadow
    // Sizes in steps of 1/16 m and centres on whole texels, so that shadow edges hold still while the view
    // moves and the receivers stay.
    const float half = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f * 16.0f) / 16.0f;
    const int mapSize = shadowMapSizeFor(2.0f * half);
    if (!ensureShadowTarget(mapSize)) return false;
    const float texel = 2.0f * half / static_cast<float>(mapSize);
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
        if (bhi.x < c.x - half || blo.x > c.x + half || bhi.y < c.y - half || blo.y > c.y + half) continue;
        if (blo.z > c.z + radius) continue;
        nearest = std::min(nearest, blo.z);
        m_casters.push_back({filter->mesh.get(), nullptr, &model, -1, 0, 0.0f, false});
    }
    if (m_casters.empty()) return false;

    const Matrix4 projection =
        glm::orthoLH_NO(c.x - half, c.x + half, c.y - half, c.y + half, nearest - 0.5f, c.z + radius);
    const Matrix4 lightViewProjection = projection * lightView;

    Device& device = Device::current();
    ++device.frame().shadowMaps;
    device.bindFramebuffer(m_shadowFramebuffer);
    device.viewport(0, 0, mapSize, mapSize);
    RasterState clearState;
    device.setState(clearState);
    glClear(GL_DEPTH_BUFFER_BIT);
    ViewUniforms shadowView;
    shadowView.view = lightView;
    shadowView.projection = projection;
    shadowView.viewProjection = lightViewProjection;
    shadowView.targetWidth = shadowView.targetHeight = mapSize;
    Renderer::beginView(shadowView);
    if (!Renderer::bindMaterial(*m_shadowCaster)) return false;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 4.0f * light.shadowBias);
    for (const DrawItem& item : m_casters)
        Renderer::drawMesh(*item.mesh, -1, *item.objectToWorld, false);
    glDisable(GL_POLYGON_OFFSET_FILL);

    const Matrix4 toTexture =
        glm::translate(Matrix4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4(1.0f), Vector3(0.5f));
    uniforms.shadowMatrix = toTexture * lightViewProjection;
    uniforms.shadowStrength = math::clamp01(light.shadowStrength);
    // In the map's uv units: the map spans 2 x half metres.
    uniforms.shadowSoftness =
        light.shadows == LightShadows::Soft
            ? std::max(kSoftShadowWidth / (2.0f * half), kSoftShadowTexels / static_cast<float>(mapSize))
            : 0.0f;
    uniforms.shadowMap = m_shadowTexture;
    return true;
}

void SceneRenderer::drawItems(std::size_t begin, std::size_t end) {
    Material* bound = nullptr;
    for (std::size_t i = begin; i < end; ++i) {
        const DrawItem& item = m_items[i];
        if (item.material != bound) {
            if (!Renderer::bindMaterial(*item.material)) {
                bound = nullptr;
                continue;
            }
            bound = item.material;
        }
        Renderer::drawMesh(*item.mesh, item.subMesh, *item.objectToWorld, item.receiveShadows);
    }
}

void SceneRenderer::renderCamera(RenderSystem& system, Camera& camera) {
    Device* device = &Device::current();
    ++device->frame().cameraRenders;

    RenderTexture* target = camera.targetTexture.get();
    const PostProcessVolume* volume = target ? nullptr : system.activeVolume();
    if (volume && (volume->weight <= 0.0f || !m_uber)) volume = nullptr;
    const int width = camera.targetWidth(), height = camera.targetHeight();

    const Matrix4 view = camera.drawnWorldToCameraMatrix();
    const Matrix4 projection = camera.projectionMatrix();
    ViewUniforms u;
    u.view = view;
    u.projection = projection;
    u.viewProjection = projection * view;
    u.inverseViewProjection = glm::inverse(u.viewProjection);
    u.cameraPosition = DrawnPose::position(camera.transform());
    u.time = Time::time();
    const Color ambient = system.ambientLight();
    u.ambient = ambient.toVec4();
    u.ambientGround = system.groundAmbientLight().toVec4();
    if (const Light* light = system.mainLight()) {
        u.lightDirection = light->direction();
        u.lightColor = light->color.toVec4() * light->intensity;
        if (light->shadows != LightShadows::None && light->shadowStrength > 0.0f)
            shadowsFor(system, camera, *light, u);
    }

    // With post-processing the scene goes into a texture first, then through the effects to the screen.
    RenderTexture* drawTarget = target;
    if (volume) drawTarget = ensureTarget(m_sceneTarget, width, height, 24).get();
    Renderer::bindTarget(drawTarget);
    const GLuint resolveInto = device->boundFramebuffer();
    // Anti-aliased views draw into a multisampled image of the same size and are resolved into the target.
    const int samples = camera.allowMSAA ? device->samples() : 1;
    const bool alpha = drawTarget || device->screenHasAlpha();
    const GLuint multisample = samples > 1 ? ensureMultisample(width, height, samples, alpha) : 0;
    if (multisample) device->bindFramebuffer(multisample);
    int vx = 0, vy = 0, vw = width, vh = height;
    if (!volume) {
        vx = static_cast<int>(std::lround(camera.rect.x * static_cast<float>(width)));
        vy = static_cast<int>(std::lround(camera.rect.y * static_cast<float>(height)));
        vw = std::max(1, static_cast<int>(std::lround(camera.rect.z * static_cast<float>(width))));
        vh = std::max(1, static_cast<int>(std::lround(camera.rect.w * static_cast<float>(height))));
    }
    device->viewport(vx, vy, vw, vh);
    u.targetWidth = vw;
    u.targetHeight = vh;

    const bool partial = vx != 0 || vy != 0 || vw != width || vh != height;
    // A camera's scissor holds for the whole render; a partial viewport only needs one for the clear.
    const bool scissored = camera.hasScissor() && !volume;
    // What falls outside the scissor is not drawn, so objects are culled against the frustum through it.
    Matrix4 cullViewProjection = u.viewProjection;
    // The pixels this render changes: what the resolve copies and the fragment count reads.
    int rx = vx, ry = vy, rw = vw, rh = vh;
    if (scissored) {
        const int* r = camera.scissor();
        const int x0 = std::max(r[0], vx), y0 = std::max(r[1], vy);
        const int x1 = std::min(r[0] + r[2], vx + vw), y1 = std::min(r[1] + r[3], vy + vh);
        if (x1 <= x0 || y1 <= y0) return;
        rx = x0;
        ry = y0;
        rw = x1 - x0;
        rh = y1 - y0;
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        // The scissor rectangle in the viewport's NDC, stretched back to -1..1.
        const float n0x = 2.0f * static_cast<float>(x0 - vx) / static_cast<float>(vw) - 1.0f;
        const float n1x = 2.0f * static_cast<float>(x1 - vx) / static_cast<float>(vw) - 1.0f;
        const float n0y = 2.0f * static_cast<float>(y0 - vy) / static_cast<float>(vh) - 1.0f;
        const float n1y = 2.0f * static_cast<float>(y1 - vy) / static_cast<float>(vh) - 1.0f;
        Matrix4 crop(1.0f);
        crop[0][0] = 2.0f / (n1x - n0x);
        crop[1][1] = 2.0f / (n1y - n0y);
        crop[3][0] = -(n1x + n0x) / (n1x - n0x);
        crop[3][1] = -(n1y + n0y) / (n1y - n0y);
        cullViewProjection = crop * u.viewProjection;
    } else if (partial) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
    }
    // The sky is drawn after the opaque, at the far plane, where nothing nearer was: it covers every pixel
    // (every sample) left, so the colour needs no clear.
    Material* sky = camera.clearFlags == CameraClearFlags::Skybox ? skyboxFor(system, camera) : nullptr;
    switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
        if (sky && !device->countingFragments())
            Renderer::clearDepth();
        else
            Renderer::clear(camera.backgroundColor, true);
        break;
    case CameraClearFlags::SolidColor:
        Renderer::clear(camera.backgroundColor, true);
        break;
    case CameraClearFlags::Depth:
        Renderer::clearDepth();
        break;
    case CameraClearFlags::Nothing:
        break;
    }
    if (partial && !scissored) glDisable(GL_SCISSOR_TEST);

    Renderer::beginView(u);
    collect(system, camera, Frustum::fromMatrix(cullViewProjection), view);
    const auto split = std::partition(m_items.begin(), m_items.end(),
                                      [](const DrawItem& d) { return opaqueQueue(d.queue); });
    std::sort(m_items.begin(), split, [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.material < b.material;
    });
    std::sort(split, m_items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.distance > b.distance;
    });
    const auto opaqueCount = static_cast<std::size_t>(split - m_items.begin());
    drawItems(0, opaqueCount);
    if (sky) Renderer::drawSky(*sky);
    drawItems(opaqueCount, m_items.size());
    if (scissored) glDisable(GL_SCISSOR_TEST);

    if (multisample) {
        // Only the rectangle drawn is copied (the scissor, which would also limit the blit, is off by now).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveInto);
        glBlitFramebuffer(rx, ry, rx + rw, ry + rh, rx, ry, rx + rw, ry + rh, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        device->forgetFramebuffer();
        device->bindFramebuffer(resolveInto);
    }
    device->collectFragments(rx, ry, rw, rh);

    if (volume) postProcess(*volume, *drawTarget, u);
}

void SceneRenderer::postProcess(const PostProcessVolume& volume, RenderTexture& scene,
                                const ViewUniforms& cameraView) {
    std::shared_ptr<RenderTexture> sceneTexture = m_sceneTarget;
    const float weight = math::clamp01(volume.weight);
    const bool bloom =
        volume.bloom.enabled && volume.bloom.intensity > 0.0f && m_prefilter && m_downsample && m_upsample;

    auto pass = [&](RenderTexture* into, Material& material) {
        Renderer::bindTarget(into);
        ViewUniforms v = cameraView;
        v.targetWidth = into ? into->width() : Device::current().screenWidth();
        v.targetHeight = into ? into->height() : Device::current().screenHeight();
        Renderer::beginView(v);
        Renderer::drawFullscreen(material);
        Device::current().collectFragments(v.targetWidth, v.targetHeight);
    };

    if (bloom) {
        int w = scene.width(), h = scene.height();
        for (auto& level : m_bloom) {
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
            ensureTarget(level, w, h, 0);
        }
        m_prefilter->setTexture("_MainTex", sceneTexture);
        m_prefilter->setFloat("_Threshold", volume.bloom.threshold);
        m_prefilter->setFloat("_Knee", volume.bloom.softKnee);
        pass(m_bloom[0].get(), *m_prefilter);
        for (int i = 1; i < kBloomLevels; ++i) {
            m_downsample->setTexture("_MainTex", m_bloom[i - 1]);
            pass(m_bloom[i].get(), *m_downsample);
        }
        for (int i = kBloomLevels - 1; i > 0; --i) {
            m_upsample->setTexture("_MainTex", m_bloom[i]);
            pass(m_bloom[i - 1].get(), *m_upsample);
        }
    }

    Material& uber = *m_uber;
    uber.setTexture("_MainTex", sceneTexture);
    uber.setTexture("_BloomTex", bloom ? m_bloom[0] : nullptr);
    // The upsampling chain adds every level back, so a flat area comes out kBloomLevels times as bright.
    uber.setFloat("_BloomIntensity", bloom ? volume.bloom.intensity * weight / kBloomLevels : 0.0f);
    uber.setColor("_BloomTint", volume.bloom.color);
    const bool grade = volume.colorGrading.enabled;
    uber.setFloat("_Exposure", grade ? volume.colorGrading.postExposure * weight : 0.0f);
    uber.setFloat("_Contrast", grade ? volume.colorGrading.contrast * weight : 0.0f);
    uber.setFloat("_Saturation", grade ? volume.colorGrading.saturation * weight : 0.0f);
    const Color f = volume.colorGrading.colorFilter;
    uber.setColor("_ColorFilter",
                  grade ? Color(1 + (f.r - 1) * weight, 1 + (f.g - 1) * weight, 1 + (f.b - 1) * weight, 1)
                        : Color(1, 1, 1, 1));
    uber.setFloat("_VignetteIntensity", volume.vignette.enabled ? volume.vignette.intensity * weight : 0.0f);
    uber.setFloat("_VignetteSmoothness", volume.vignette.smoothness);
    uber.setColor("_VignetteColor", volume.vignette.color);
    pass(nullptr, uber);
}

} // namespace engine::detail
