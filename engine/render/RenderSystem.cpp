/*
 * Keeps the scene's lists of drawable components and decides which cameras draw and in what order;
 * the drawing itself is passed on to a SceneRenderer. The constructor reads ambient colours and
 * the skybox from the scene settings, logging bad values and carrying on. Each frame render()
 * clears the screen and draws the sorted cameras, and endFrame() closes the frame. Drawing calls
 * return early while Graphics is unavailable.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/detail/Renderer.h"
#include "engine/render/detail/SceneRenderer.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Scene.h"

#include "engine/core/Containers.h"

#include <algorithm>

namespace engine {

RenderSystem::RenderSystem(Scene& scene)
    : SceneSystem(scene), m_renderer(std::make_unique<detail::SceneRenderer>()) {
    const nlohmann::json& settings = scene.settings();
    // A missing key is silent and a malformed one is logged; both give nullopt. Three numbers get
    // an alpha of 1.
    auto colour = [&](const char* key) -> std::optional<Color> {
        auto it = settings.find(key);
        if (it == settings.end()) return std::nullopt;
        if (it->is_array() && (it->size() == 3 || it->size() == 4) &&
            std::all_of(it->begin(), it->end(), [](const nlohmann::json& v) { return v.is_number(); }))
            return Color((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                         it->size() == 4 ? (*it)[3].get<float>() : 1.0f);
        Log::error(scene.path() + ": settings." + key + ": expected an array of 3 or 4 numbers");
        return std::nullopt;
    };
    if (auto sky = colour("ambient")) m_ambient = *sky;
    // Left empty when not set, so the ground colour keeps following m_ambient even if that changes
    // later.
    m_groundAmbient = colour("groundAmbient");
    // An explicit null counts as not set and logs nothing.
    if (auto it = settings.find("skybox"); it != settings.end() && !it->is_null()) {
        std::string error;
        if (it->is_string())
            m_skybox = AssetStore::main().load<Material>(it->get<std::string>(), &error);
        else
            error = "expected a material path";
        if (!m_skybox) Log::error(scene.path() + ": settings.skybox: " + error);
    }
    m_drawOrder.reserve(16);
}

// Defined here because the unique_ptr needs the complete SceneRenderer type to delete it, and the
// header only declares it.
RenderSystem::~RenderSystem() = default;

void RenderSystem::remove(Camera& c) {
    eraseFirst(m_cameras, c);
}
void RenderSystem::remove(MeshRenderer& r) {
    eraseFirst(m_renderers, r);
}
void RenderSystem::remove(Light& l) {
    eraseFirst(m_lights, l);
}
void RenderSystem::remove(PostProcessVolume& v) {
    eraseFirst(m_volumes, v);
}
void RenderSystem::remove(ParticleEffect& p) {
    eraseFirst(m_particles, p);
}

// Searched anew on each call, so enabling a light or changing its type takes effect without
// registering again.
Light* RenderSystem::mainLight() const {
    for (Light* l : m_lights) {
        if (l->isActiveAndEnabled() && l->type == LightType::Directional) return l;
    }
    return nullptr;
}

PostProcessVolume* RenderSystem::activeVolume() const {
    for (PostProcessVolume* v : m_volumes) {
        if (v->isActiveAndEnabled()) return v;
    }
    return nullptr;
}

// Does not test whether the camera is enabled, unlike render(), so a disabled one can be drawn on
// request.
void RenderSystem::renderCamera(Camera& camera) {
    if (!Graphics::available()) return;
    m_renderer->renderCamera(*this, camera);
}

void RenderSystem::render() {
    if (!Graphics::available()) return;
    // The screen starts black, so a frame without a screen camera is not last frame's image.
    detail::Renderer::bindTarget(nullptr);
    detail::Renderer::clear(Color(0, 0, 0, 1), true);

    // Sorting a separate list leaves m_cameras in registration order, and clearing it keeps its
    // memory for the next frame.
    m_drawOrder.clear();
    for (Camera* c : m_cameras) {
        if (c->isActiveAndEnabled()) m_drawOrder.push_back(c);
    }
    // std::sort may reorder equal elements, so the serial number is needed to keep cameras of
    // equal depth in a steady order from frame to frame.
    std::sort(m_drawOrder.begin(), m_drawOrder.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->serial() < b->serial();
    });
    for (Camera* c : m_drawOrder)
        m_renderer->renderCamera(*this, *c);
    // The interface draws next, into the screen.
    detail::Renderer::bindTarget(nullptr);
}

void RenderSystem::shareShadows(const Camera& lens, Vector3 position, Quaternion rotation) {
    m_renderer->shareShadows(lens, position, rotation);
}

// The scene renderer finishes its frame before Graphics closes the overall one.
void RenderSystem::endFrame() {
    m_renderer->endFrame();
    Graphics::endFrame();
}

} // namespace engine
