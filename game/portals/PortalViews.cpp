#include "game/portals/PortalViews.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Skybox.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/Scene.h"
#include "game/portals/PortalManager.h"
#include "game/portals/PortalView.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace game {

using engine::Camera;
using engine::GameObject;

namespace {

/// Pixels drawn around the part of a view that is shown, for the bilinear reads at its edge.
constexpr int kShownMargin = 2;
/// Columns of the matrix that lays an image onto a nested surface, in the surface shader.
const char* const kContinuationColumns[4] = {"_ContinuationVP0", "_ContinuationVP1", "_ContinuationVP2",
                                             "_ContinuationVP3"};

/// The main camera can see `shower`, the surface that shows a view: drawn, on a layer the camera draws.
bool showsView(const PortalManager& shower, const Camera& main) {
    const engine::MeshRenderer* renderer = shower.gameObject().getComponent<engine::MeshRenderer>();
    return renderer && renderer->isActiveAndEnabled() &&
           main.cullingMask.contains(shower.gameObject().layer());
}

/// The inputs for planning the views that `viewer`'s cameras draw for its partner this frame.
portal_view::ViewPlanInput planFor(const PortalManager& viewer, const Camera& main) {
    portal_view::ViewPlanInput in;
    const engine::Transform& self = viewer.transform();
    const engine::Transform& partner = viewer.PairedPortal->transform();
    in.surfaceToWorld = self.localToWorldMatrix();
    in.surfaceRotation = self.rotation();
    in.partnerToWorld = partner.localToWorldMatrix();
    in.worldToPartner = partner.worldToLocalMatrix();
    in.partnerRotation = partner.rotation();
    in.partnerPosition = partner.position();
    in.partnerForward = partner.forward();
    const auto* filter = viewer.PairedPortal->getComponent<engine::MeshFilter>();
    in.partnerBounds = filter && filter->mesh ? filter->mesh->bounds()
                                              : engine::Bounds(engine::Vector3(0.0f), engine::Vector3(0.5f));
    in.partnerDepth = std::max(in.partnerBounds.max().z, 0.0f) * partner.lossyScale().z;
    in.projection = main.projectionMatrix();
    // From the pose the main view is drawn at, so that the two views agree between physics steps.
    in.eye = {engine::DrawnPose::position(main.transform()), engine::DrawnPose::rotation(main.transform())};
    // Levels need their cameras; a slot emptied from outside ends the chain there. Steps is checked where
    // it is set; the slot list is not (a script may shorten it).
    const int steps =
        std::min(viewer.ViewSettings.Recursion.Steps, static_cast<int>(viewer.PortalCamObjs.size()));
    in.steps = 0;
    while (in.steps < steps) {
        const GameObject* object = viewer.PortalCamObjs[static_cast<std::size_t>(in.steps)].get();
        if (!object || !object->getComponent<Camera>()) break;
        ++in.steps;
    }
    return in;
}

} // namespace

// Set-up A's share: every enabling starts from fresh slots.
void PortalViews::reset() {
    m_renderTexts.assign(1, nullptr);
    m_portalMaterials.assign(1, nullptr);
    for (auto& material : m_portalMaterials)
        if (!material) material = std::make_shared<engine::Material>(engine::Shader::find("Trelix/UV Remap"));
    if (auto* renderer = m_owner.gameObject().getComponent<engine::MeshRenderer>()) {
        renderer->shadowCastingMode = engine::ShadowCastingMode::Off;
        renderer->receiveShadows = false;
        renderer->setSharedMaterial(m_portalMaterials.front());
    }
}

std::shared_ptr<engine::RenderTexture> PortalViews::viewTexture() const {
    return m_renderTexts.empty() ? nullptr : m_renderTexts.front();
}

void PortalViews::render(Camera& main) {
    if (main.nearClipPlane > PortalManager::kNearClip)
        engine::Log::error("The nearClipPlane of 'Main Camera' is not equal to 0.01");

    ProjectionClass& projection = m_owner.ViewSettings.Projection;
    projection.Resolution = portal_view::raisedResolution(projection.Resolution);
    const portal_view::ViewTextureLimit limit{engine::Graphics::screenWidth(),
                                              engine::Graphics::screenHeight(),
                                              engine::Graphics::maxTextureSize()};
    const engine::Vector2 asked = projection.Resolution;
    if (portal_view::clampResolution(projection, limit)) {
        char line[192];
        std::snprintf(line, sizeof line,
                      "%s: Resolution %.0f x %.0f is more than the device can make; clamped to %.0f x %.0f",
                      m_owner.gameObject().name().c_str(), static_cast<double>(asked.x),
                      static_cast<double>(asked.y), static_cast<double>(projection.Resolution.x),
                      static_cast<double>(projection.Resolution.y));
        engine::Log::warning(line);
    }
    portal_view::makeViewTextures(projection, m_currentProjectionResolution, m_tempRenderText, m_renderTexts,
                                  m_owner.gameObject().name(), limit);

    if (engine::MeshRenderer* renderer = m_owner.mr.get()) {
        if (const std::shared_ptr<engine::Material>& material = renderer->sharedMaterial()) {
            material->setTexture("_MainTex", m_owner.pppm->viewTexture());
            const DistorsionClass& d = m_owner.ViewSettings.Distorsion;
            material->setInt("_EnableDistorsionPattern", d.EnableDistorsion ? 1 : 0);
            material->setTexture("_DistorsionPattern", d.Pattern);
            material->setColor("_DistorsionPatternColor", d.Color);
            material->setInt("_DistorsionPatternTiling", d.Tiling);
            material->setFloat("_DistorsionPatternSpeedX", -d.SpeedX);
            material->setFloat("_DistorsionPatternSpeedY", -d.SpeedY);
        }
        renderer->setEnabled(m_owner.PortalSettings.EnableRender);
    }

    upkeepCameras(main);

    // Without a mesh of its own the collider takes the surface's mesh filter mesh, which is PortalMesh.
    if (engine::MeshCollider* collider = m_owner.meshcollider.get(); collider && collider->sharedMesh)
        collider->sharedMesh = nullptr;
    if (!m_owner.gameObject().getComponent<engine::Collider>())
        engine::Log::error("No collider component found");

    const std::shared_ptr<engine::RenderTexture>& view = m_renderTexts.front();
    if (!m_owner.PairedPortal || !m_owner.pppm->PortalSettings.EnableRender || !view || !m_tempRenderText)
        return;

    // Only what the partner shows is drawn: nothing while the main camera does not see the partner's front,
    // and each level only over the part of the image where the partner shows it.
    std::array<portal_view::ViewLevel, PortalManager::kCameraSlots> levels;
    const int count =
        showsView(*m_owner.pppm, main) ? portal_view::planViews(planFor(m_owner, main), levels) : 0;
    if (count == 0) return;
    shareShadows(main, std::span(levels.data(), static_cast<std::size_t>(count)));
    // The partner surface seen nested in these views shows this view texture, even before its own pass
    // has set it (its first pass may come after this one).
    if (engine::MeshRenderer* renderer = m_owner.pppm->mr.get())
        if (engine::Material* shower = renderer->sharedMaterial().get()) shower->setTexture("_MainTex", view);

    // A view not drawn in the last frame holds an old image (or none yet), which its deepest level would
    // show nested: the first frame back draws the levels twice, first with the nested surface left out (the
    // wall behind it shows), then with this frame's image below the deepest level.
    const long frame = engine::Time::frameCount();
    const int passes = m_viewsDrawnFrame + 1 == frame ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        const Continuation below = pass + 1 < passes ? Continuation::Wall : Continuation::LastImage;
        // Deepest first, so that each nearer level sees the view texture its deeper neighbour just filled.
        for (int j = count - 1; j >= 0; --j) {
            Camera* camera = m_owner.PortalCamObjs[static_cast<std::size_t>(j)]->getComponent<Camera>();
            renderCamera(*camera, main, levels[static_cast<std::size_t>(j)],
                         j == count - 1 ? below : Continuation::None);
        }
        m_lastLevel0ViewProjection = main.projectionMatrix() * main.drawnWorldToCameraMatrix();
    }
    m_viewsDrawnFrame = frame;
}

void PortalViews::shareShadows(Camera& main, std::span<const portal_view::ViewLevel> levels) {
    auto& system = m_owner.gameObject().scene().system<engine::RenderSystem>();
    const engine::Light* light = system.mainLight();
    if (!light || light->shadows == engine::LightShadows::None) return;
    // The partner's views of this frame are known too, whichever surface draws first: one map for all.
    std::array<portal_view::ViewLevel, PortalManager::kCameraSlots> partnerLevels;
    const int partnerCount = m_owner.pppm->PairedPortal == &m_owner.gameObject() &&
                                     m_owner.pppm->m_views.m_tempRenderText && showsView(m_owner, main)
                                 ? portal_view::planViews(planFor(*m_owner.pppm, main), partnerLevels)
                                 : 0;
    system.shareShadows(main, engine::DrawnPose::position(main.transform()),
                        engine::DrawnPose::rotation(main.transform()));
    for (const portal_view::ViewLevel& level : levels)
        system.shareShadows(main, level.pose.position, level.pose.rotation);
    for (int j = 0; j < partnerCount; ++j)
        system.shareShadows(main, partnerLevels[static_cast<std::size_t>(j)].pose.position,
                            partnerLevels[static_cast<std::size_t>(j)].pose.rotation);
}

void PortalViews::upkeepCameras(Camera& main) {
    const std::string& surfaceName = m_owner.gameObject().name();
    // A view shows the background the main view would show there: its sky, or its colour.
    const engine::CameraClearFlags clear = main.clearFlags == engine::CameraClearFlags::Skybox
                                               ? engine::CameraClearFlags::Skybox
                                               : engine::CameraClearFlags::SolidColor;
    const auto* mainSky = main.gameObject().getComponent<engine::Skybox>();
    const std::shared_ptr<engine::Material>& sky =
        m_owner.PairedPortalSkybox
            ? m_owner.PairedPortalSkybox
            : (mainSky && mainSky->enabled() ? mainSky->material : m_owner.PairedPortalSkybox);
    const int count =
        std::min(m_owner.ViewSettings.Recursion.Steps, static_cast<int>(m_owner.PortalCamObjs.size()));
    for (int c = 0; c < count; ++c) {
        engine::Handle<GameObject>& slot = m_owner.PortalCamObjs[static_cast<std::size_t>(c)];
        if (GameObject* object = slot.get()) {
            if (!portal_view::isCameraName(object->name(), surfaceName, c))
                object->setName(portal_view::cameraName(surfaceName, c));
            if (Camera* camera = object->getComponent<Camera>()) {
                camera->clearFlags = clear;
                camera->backgroundColor = main.backgroundColor;
                if (camera->depth != main.depth - 1.0f) camera->depth = main.depth - 1.0f;
                camera->renderingPath = main.renderingPath;
                camera->useOcclusionCulling = main.useOcclusionCulling;
                camera->allowHDR = main.allowHDR;
                camera->allowMSAA = main.allowMSAA;
            }
        } else {
            GameObject& made =
                m_owner.gameObject().scene().createObject(portal_view::cameraName(surfaceName, c));
            made.setTag("Untagged");
            made.transform().setParent(&m_owner.transform());
            // Drawn only on request, by the pass below.
            Camera* camera = made.addComponent<Camera>();
            camera->setEnabled(false);
            camera->nearClipPlane = PortalManager::kNearClip;
            camera->clearFlags = clear;
            camera->backgroundColor = main.backgroundColor;
            made.addComponent<engine::Skybox>();
            slot = &made;
        }
        const auto& partnerSlots = m_owner.pppm->PortalCamObjs;
        if (static_cast<std::size_t>(c) < partnerSlots.size())
            if (GameObject* partnerCamera = partnerSlots[static_cast<std::size_t>(c)].get())
                if (auto* own = partnerCamera->getComponent<engine::Skybox>()) own->material = sky;
    }
}

void PortalViews::renderCamera(Camera& camera, Camera& main, const portal_view::ViewLevel& level,
                               Continuation below) {
    camera.setAspect(main.aspect());
    camera.fieldOfView = main.fieldOfView;
    camera.farClipPlane = main.farClipPlane;

    engine::Transform& cameraTransform = camera.transform();
    cameraTransform.setWorldPose(level.pose.position, level.pose.rotation);

    camera.cullingMask = engine::LayerMask(
        portal_view::cullingMask(main.cullingMask.value, m_owner.PortalFunctionality.ExcludedObjsFromRender));

    // Whatever lies between the camera and this surface (the wall the portal is on and all behind it) must
    // not show: the near plane is laid on the surface's plane.
    camera.resetProjectionMatrix();
    if (auto plane =
            portal_view::obliqueNearPlane(camera.worldToCameraMatrix(), cameraTransform.position(),
                                          m_owner.transform().position(), m_owner.transform().forward()))
        camera.setProjectionMatrix(camera.calculateObliqueMatrix(*plane));

    engine::RenderTexture& target = *m_tempRenderText;
    const portal_view::PixelRect shown =
        portal_view::pixelRect(level.shown, target.width(), target.height(), kShownMargin);
    camera.setScissor(shown.x, shown.y, shown.width, shown.height);

    // Below the deepest level there is no fresh image: the partner surface seen there shows the last
    // level-0 image laid onto it as the main camera saw it then, a smaller copy of the view that goes on.
    engine::Material* nested = nullptr;
    if (below != Continuation::None)
        if (engine::MeshRenderer* renderer = m_owner.pppm->mr.get())
            nested = renderer->sharedMaterial().get();
    if (nested) {
        nested->setInt("_Continuation", static_cast<int>(below));
        for (int c = 0; c < 4; ++c)
            nested->setVector(kContinuationColumns[c], m_lastLevel0ViewProjection[c]);
    }
    camera.targetTexture = m_tempRenderText;
    camera.render();
    camera.targetTexture = nullptr;
    camera.clearScissor();
    if (nested) nested->setInt("_Continuation", 0);
    // The new image becomes the view; the old one is drawn over next (only the shown part ever is). A view
    // texture made again at other settings than the scratch texture takes a scaled copy instead.
    engine::RenderTexture& shownView = *m_renderTexts.front();
    if (target.width() == shownView.width() && target.height() == shownView.height() &&
        target.depth() == shownView.depth())
        target.swapContents(shownView);
    else
        engine::Graphics::copyTexture(target, shownView);
}

} // namespace game
