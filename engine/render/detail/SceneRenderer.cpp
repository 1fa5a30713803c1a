/*
 * Renders a camera from start to finish: shadows, clear, opaque items, sky, blended items, resolve
 * of the multisampled image and, for the screen, post-processing. renderCamera drives this;
 * collect fills the shared item list, which is then split, sorted and drawn in two runs around the
 * sky. Render textures and multisampled images are kept between renders, and endFrame, called
 * after a frame's renders, drops multisampled images that have become too large. The built-in
 * materials are looked up once in the constructor, and a missing one turns off the effect that
 * needs it.
 */
#include "engine/render/detail/SceneRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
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

// Particle items keep the address of this matrix, so it has to outlive the item list.
const Matrix4 kIdentity{1.0f};

// glm indexes matrices by column first, so a row is gathered across the four columns.
Vector4 row(const Matrix4& m, int r) {
    return {m[0][r], m[1][r], m[2][r], m[3][r]};
}

std::unique_ptr<Material> hiddenMaterial(const char* shader) {
    auto s = Shader::find(shader);
    return s ? std::make_unique<Material>(std::move(s), shader) : nullptr;
}

// Decides the side of the sky: queues up to 2500 are drawn before it, higher ones after it.
bool opaqueQueue(int queue) {
    return queue <= 2500;
}

} // namespace

// A point is inside the view when -w <= x, y, z <= w in clip space. Each of the six inequalities
// becomes a plane made of two matrix rows: x >= -w is (r3 + r0) · p >= 0. The normals therefore
// point inwards, and a negative value means outside.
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
        // Scales the plane so that its value is a distance in world units; the test keeps a plane
        // without a direction from dividing by zero.
        if (len > 0.0f) p /= len;
    }
    return f;
}

// Tests the corner of the box farthest along each plane's normal. For the plane x >= 0, a box
// centred at x = -3 with extent 2 gives -3 + 2 = -1 and is rejected; with extent 4 it gives 1 and
// stays. A box just outside a corner of the frustum can pass, which costs a draw but loses nothing
// visible.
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
    m_prefilter = hiddenMaterial("Hidden/PostProcess/Prefilter");
    m_downsample = hiddenMaterial("Hidden/PostProcess/Downsample");
    m_upsample = hiddenMaterial("Hidden/PostProcess/Upsample");
    m_uber = hiddenMaterial("Hidden/PostProcess/Uber");
    m_items.reserve(256);
}

SceneRenderer::~SceneRenderer() {
    releaseMultisample(0);
    releaseMultisample(1);
}

void SceneRenderer::releaseMultisample(int slot) {
    Multisample& m = m_multisample[slot];
    Device::current().destroyTarget(m.target);
    m = {};
}

// Slot 1 holds the image with alpha, slot 0 the one without. The image may be larger than asked,
// and the render then uses its corner. If a frame asks for 800 x 600 and then 600 x 900, the
// second call makes an 800 x 900 image, which fits both in the next frame. An empty handle means
// drawing without anti-aliasing.
RenderTargetHandle SceneRenderer::ensureMultisample(int width, int height, int samples, bool alpha) {
    Device& device = Device::current();
    Multisample& m = m_multisample[alpha ? 1 : 0];
    m.frameWidth = std::max(m.frameWidth, width);
    m.frameHeight = std::max(m.frameHeight, height);
    if (device.owns(m.target) && m.width >= width && m.height >= height && m.samples == samples)
        return m.failed ? RenderTargetHandle{} : m.target;
    // Large enough for every render of the frame so far: the next frame asks the same and fits.
    const int frameWidth = m.frameWidth, frameHeight = m.frameHeight;
    // Wipes the whole slot, the frame's largest sizes and the failed flag included, which is why
    // the sizes were copied first.
    releaseMultisample(alpha ? 1 : 0);
    m.width = m.frameWidth = frameWidth;
    m.height = m.frameHeight = frameHeight;
    m.samples = samples;
    width = frameWidth;
    height = frameHeight;
    bool complete = true;
    m.target = device.createMultisampleTarget(width, height, samples, alpha, complete);
    if (!complete) {
        // Drawn without anti-aliasing from now on at this size, rather than asked again every frame.
        Log::warning("multisampled target " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                     std::to_string(samples) + " incomplete: drawing without anti-aliasing");
        m.failed = true;
        return {};
    }
    return m.target;
}

// Compares only width and height, so a slot must be asked for with the same depth each time: 24
// for the scene, 0 for the bloom levels.
std::shared_ptr<RenderTexture>& SceneRenderer::ensureTarget(std::shared_ptr<RenderTexture>& slot, int width,
                                                            int height, int depth) {
    if (!slot || slot->width() != width || slot->height() != height) {
        slot = std::make_shared<RenderTexture>(width, height, depth);
    }
    return slot;
}

// The camera's own enabled skybox wins, then the system's, then the built-in one. The caller does
// not own the result.
Material* SceneRenderer::skyboxFor(RenderSystem& system, Camera& camera) {
    if (const Skybox* own = camera.gameObject().getComponent<Skybox>();
        own && own->enabled() && own->material) {
        return own->material.get();
    }
    if (system.skybox()) return system.skybox().get();
    // Null when the built-in sky shader failed to load: the camera then shows its background colour.
    return m_defaultSky.get();
}

void SceneRenderer::shareShadows(const Camera& lens, Vector3 position, Quaternion rotation) {
    m_shadows.shareShadows(lens, position, rotation);
}

void SceneRenderer::endFrame() {
    m_shadows.endFrame();
    for (int slot = 0; slot < 2; ++slot) {
        Multisample& m = m_multisample[slot];
        // Larger than every render of a frame that used it (the screen shrank or turned): made again at
        // the size needed, rather than holding the memory.
        const bool used = m.frameWidth > 0;
        // A slot that no render asked for has frame sizes of zero and keeps its image. One of 1920
        // x 1080 whose largest use was 1280 x 720 is released, and the next render makes it at the
        // size it needs.
        if (used && (m.frameWidth < m.width || m.frameHeight < m.height)) releaseMultisample(slot);
        m_multisample[slot].frameWidth = m_multisample[slot].frameHeight = 0;
    }
}

// Fills m_items with what passes the layer mask and the frustum, one item per usable material.
// Items hold bare pointers to meshes, materials and matrices, so they are good only for the render
// that collected them.
void SceneRenderer::collect(RenderSystem& system, const Camera& camera, const Frustum& frustum,
                            const Matrix4& view) {
    m_items.clear();
    m_itemModels.clear();
    // Items keep the address of the matrix drawnModel returns for them. Room for one matrix per
    // renderer is reserved up front, so that growing the list does not move matrices already
    // pointed to.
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
        // The z of the box's centre in view space, not the straight-line distance; all sub-meshes
        // of a renderer share it.
        const float distance = (view * Vector4(world.center, 1.0f)).z;
        const int lastSubMesh = mesh.subMeshCount() - 1;
        for (std::size_t i = 0; i < r->materials.size(); ++i) {
            Material* material = r->materials[i].get();
            if (!material || !material->shader()) continue;
            // Material i draws sub-mesh i, and extra materials draw the last sub-mesh again: three
            // materials on two sub-meshes draw 0, 1, 1. Sub-meshes beyond the materials are not
            // drawn.
            m_items.push_back({&mesh, material, &model, std::min(static_cast<int>(i), lastSubMesh),
                               material->renderQueue(), distance, r->receiveShadows});
        }
    }
    for (ParticleEffect* p : system.particleEffects()) {
        if (!p->isActiveAndEnabled() || p->particleCount() == 0) continue;
        if (!camera.cullingMask.contains(p->gameObject().layer())) continue;
        Mesh& mesh = p->mesh();
        // The bounds are tested untransformed and the item gets the identity matrix, because
        // particle vertices are taken to be in world space already.
        if (!frustum.intersects(mesh.bounds())) continue;
        Material* material = p->drawMaterial().get();
        if (!material || !material->shader()) continue;
        const float distance = (view * Vector4(mesh.bounds().center, 1.0f)).z;
        m_items.push_back({&mesh, material, &kIdentity, 0, material->renderQueue(), distance, false});
    }
}

// Neighbouring items with the same material bind it once. A failed bind clears bound, so a later
// item binds afresh, even if its material is the one bound before the failure.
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
    // Only cameras drawing to the screen are post-processed. With no weight or no final material,
    // the scene goes straight to the screen.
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
    // Runs before the target is bound, so it does not matter which framebuffer the shadow work
    // leaves bound. Without a main light, the light fields keep their defaults.
    if (const Light* light = system.mainLight()) {
        u.lightDirection = light->direction();
        u.lightColor = light->color.toVec4() * light->intensity;
        if (light->shadows != LightShadows::None && light->shadowStrength > 0.0f)
            m_shadows.shadowsFor(system, camera, *light, u);
    }

    // With post-processing the scene goes into a texture first, then through the effects to the screen.
    RenderTexture* drawTarget = target;
    if (volume) drawTarget = ensureTarget(m_sceneTarget, width, height, 24).get();
    Renderer::bindTarget(drawTarget);
    // Read before the multisampled image takes over the binding, because the resolve at the end
    // needs this name.
    const GLuint resolveInto = device->boundFramebuffer();
    // Anti-aliased views draw into a multisampled image of the same size and are resolved into the target.
    const int samples = camera.allowMSAA ? device->samples() : 1;
    // GL ES 3.0 resolves multisampled colour only between matching formats, so alpha follows the
    // target drawn into.
    const bool alpha = drawTarget || device->screenHasAlpha();
    const RenderTargetHandle multisample =
        samples > 1 ? ensureMultisample(width, height, samples, alpha) : RenderTargetHandle{};
    if (multisample) device->bindFramebuffer(device->framebufferName(multisample));
    // Drawn into the corner of a larger multisampled image, the render clears only its own part of it.
    const Multisample& shared = m_multisample[alpha ? 1 : 0];
    const bool inLarger = multisample && (shared.width > width || shared.height > height);
    int vx = 0, vy = 0, vw = width, vh = height;
    // camera.rect is in fractions of the target: x = 0.5 and a width of 0.5 on 1280 pixels give vx
    // = 640 and vw = 640. At least one pixel is kept, which also keeps the divisions by vw and vh
    // below valid. With post-processing the rect is not applied and the scene fills its texture.
    if (!volume) {
        vx = static_cast<int>(std::lround(camera.rect.x * static_cast<float>(width)));
        vy = static_cast<int>(std::lround(camera.rect.y * static_cast<float>(height)));
        vw = std::max(1, static_cast<int>(std::lround(camera.rect.z * static_cast<float>(width))));
        vh = std::max(1, static_cast<int>(std::lround(camera.rect.w * static_cast<float>(height))));
    }
    device->viewport(vx, vy, vw, vh);
    u.targetWidth = vw;
    u.targetHeight = vh;

    // A GL clear ignores the viewport but obeys the scissor, so without one it would wipe the
    // pixels around the viewport too.
    const bool partial = vx != 0 || vy != 0 || vw != width || vh != height || inLarger;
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
        // Nothing of the viewport is inside the scissor. The device's scissor has not been set
        // yet, so there is nothing to undo.
        if (x1 <= x0 || y1 <= y0) return;
        rx = x0;
        ry = y0;
        rw = x1 - x0;
        rh = y1 - y0;
        device->setScissor(x0, y0, x1 - x0, y1 - y0);
        // The scissor rectangle in the viewport's NDC, stretched back to -1..1.
        const float n0x = 2.0f * static_cast<float>(x0 - vx) / static_cast<float>(vw) - 1.0f;
        const float n1x = 2.0f * static_cast<float>(x1 - vx) / static_cast<float>(vw) - 1.0f;
        const float n0y = 2.0f * static_cast<float>(y0 - vy) / static_cast<float>(vh) - 1.0f;
        const float n1y = 2.0f * static_cast<float>(y1 - vy) / static_cast<float>(vh) - 1.0f;
        Matrix4 crop(1.0f);
        // With a viewport 800 wide starting at 0 and a scissor from 400 to 800, n0x = 0 and n1x =
        // 1, so the scale is 2 and the offset -1: 0 maps to -1, and 1 stays 1. The offsets sit in
        // the last column, where they are multiplied by w and so survive the perspective divide.
        // Only culling uses this matrix; drawing keeps the full projection.
        crop[0][0] = 2.0f / (n1x - n0x);
        crop[1][1] = 2.0f / (n1y - n0y);
        crop[3][0] = -(n1x + n0x) / (n1x - n0x);
        crop[3][1] = -(n1y + n0y) / (n1y - n0y);
        cullViewProjection = crop * u.viewProjection;
    } else if (partial) {
        device->setScissor(vx, vy, vw, vh);
    }
    // The sky is drawn after the opaque, at the far plane, where nothing nearer was: it covers every pixel
    // (every sample) left, so the colour needs no clear.
    Material* sky = camera.clearFlags == CameraClearFlags::Skybox ? skyboxFor(system, camera) : nullptr;
    switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
        // A fragment count has to start from a cleared colour, so the shortcut of clearing only
        // depth is not taken then.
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
    // Removes only the scissor set for the clear; the camera's own stays on until its items are
    // drawn.
    if (partial && !scissored) device->noScissor();

    // beginView copies the uniforms, so the shadow and target size fields must be filled in by
    // now.
    Renderer::beginView(u);
    collect(system, camera, Frustum::fromMatrix(cullViewProjection), view);
    const auto split = std::partition(m_items.begin(), m_items.end(),
                                      [](const DrawItem& d) { return opaqueQueue(d.queue); });
    // Equal distances are common, as the materials of one renderer share theirs; ordering those by
    // address puts equal materials side by side, which saves binds in drawItems.
    std::sort(m_items.begin(), split, [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.material < b.material;
    });
    // Distance runs the other way from the opaque items, because a blended result depends on what
    // is already in the target.
    std::sort(split, m_items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.distance > b.distance;
    });
    const auto opaqueCount = static_cast<std::size_t>(split - m_items.begin());
    drawItems(0, opaqueCount);
    // After the opaque items, so that the depth test skips the pixels they cover, and before the
    // blended ones, which write no depth and would be painted over.
    if (sky) Renderer::drawSky(*sky);
    drawItems(opaqueCount, m_items.size());
    // Left on, it would also clip the clears and draws of whatever is rendered next.
    if (scissored) device->noScissor();

    // Only the rectangle drawn is copied (the scissor is off by now).
    if (multisample) device->resolveTarget(multisample, resolveInto, rx, ry, rw, rh);
    device->collectFragments(rx, ry, rw, rh);

    if (volume) postProcess(*volume, *drawTarget, u);
}

// Expects the resolved scene in m_sceneTarget, which is also what scene refers to. Bloom shrinks
// the bright parts level by level and adds them back up into the first level; the last pass
// combines that with the scene on the screen.
void SceneRenderer::postProcess(const PostProcessVolume& volume, RenderTexture& scene,
                                const ViewUniforms& cameraView) {
    std::shared_ptr<RenderTexture> sceneTexture = m_sceneTarget;
    const float weight = math::clamp01(volume.weight);
    const bool bloom =
        volume.bloom.enabled && volume.bloom.intensity > 0.0f && m_prefilter && m_downsample && m_upsample;

    // Each pass begins a view of its own, because the target size in the uniforms changes from
    // pass to pass. It must do so before drawFullscreen, which binds the material against the
    // current view.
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
        // Each level is half the one before, never below one pixel: a 1280 x 720 scene gives 640 x
        // 360, then 320 x 180.
        for (auto& level : m_bloom) {
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
            ensureTarget(level, w, h, 0);
        }
        m_prefilter->setTexture("_MainTex", sceneTexture);
        m_prefilter->setFloat("_Threshold", volume.bloom.threshold);
        m_prefilter->setFloat("_Knee", volume.bloom.softKnee);
        pass(m_bloom[0].get(), *m_prefilter);
        // One material serves all levels, so each pass has to draw before the next input texture
        // is set.
        for (int i = 1; i < kBloomLevels; ++i) {
            m_downsample->setTexture("_MainTex", m_bloom[i - 1]);
            pass(m_bloom[i].get(), *m_downsample);
        }
        // Walks back up from the smallest level. bindTarget does not clear, so level i - 1 still
        // holds its downsampled image for level i to be added to, and level 0 ends up with the
        // sum.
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
    // The material keeps its values between renders, so an effect that is off gets its neutral
    // value instead of being skipped.
    const bool grade = volume.colorGrading.enabled;
    uber.setFloat("_Exposure", grade ? volume.colorGrading.postExposure * weight : 0.0f);
    uber.setFloat("_Contrast", grade ? volume.colorGrading.contrast * weight : 0.0f);
    uber.setFloat("_Saturation", grade ? volume.colorGrading.saturation * weight : 0.0f);
    const Color f = volume.colorGrading.colorFilter;
    // The weight moves the filter away from white, not from zero: a red of 0.5 at weight 0.5 gives
    // 1 + (0.5 - 1) * 0.5 = 0.75.
    uber.setColor("_ColorFilter",
                  grade ? Color(1 + (f.r - 1) * weight, 1 + (f.g - 1) * weight, 1 + (f.b - 1) * weight, 1)
                        : Color(1, 1, 1, 1));
    uber.setFloat("_VignetteIntensity", volume.vignette.enabled ? volume.vignette.intensity * weight : 0.0f);
    uber.setFloat("_VignetteSmoothness", volume.vignette.smoothness);
    uber.setColor("_VignetteColor", volume.vignette.color);
    pass(nullptr, uber);
}

} // namespace engine::detail
