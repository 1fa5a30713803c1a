// The view half of PortalManager's after-frame pass: texture making, surface material, camera upkeep and
// the recursive render of the view out of this surface.
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Skybox.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/Scene.h"
#include "game/portals/PortalManager.h"
#include "game/portals/PortalView.h"

#include <algorithm>

namespace game {

using engine::Camera;
using engine::GameObject;

// Prepares everything the cameras need before any of them renders: the textures first, then this
// surface's material, then the camera objects. The two ends of the pair are crossed: this surface
// displays the partner's view texture, while the cameras below fill the one the partner displays.
void PortalManager::renderViews() {
    Camera& main = *InGameCamera;
    // Only a larger distance is reported, and the pass goes on regardless: 0.3 logs an error on
    // each pass, 0.005 does not.
    if (main.nearClipPlane > kNearClip)
        engine::Log::error("The nearClipPlane of 'Main Camera' is not equal to 0.01");

    const auto* filter = gameObject().getComponent<engine::MeshFilter>();
    PortalMesh = filter ? filter->mesh : nullptr;

    ProjectionClass& projection = ViewSettings.Projection;
    // The raised value is stored back into the settings, so ViewSettings can afterwards hold
    // another resolution than the one that was set.
    projection.Resolution = portal_view::raisedResolution(projection.Resolution);
    portal_view::makeViewTextures(projection, CurrentProjectionResolution, TempRenderText, RenderTexts,
                                  gameObject().name());

    if (engine::MeshRenderer* renderer = mr.get()) {
        if (const std::shared_ptr<engine::Material>& material = renderer->sharedMaterial()) {
            // Fetched anew each pass, because the partner's texture is null until the partner has
            // made it.
            material->setTexture("_MainTex", pppm->viewTexture());
            const DistorsionClass& d = ViewSettings.Distorsion;
            material->setInt("_EnableDistorsionPattern", d.EnableDistorsion ? 1 : 0);
            material->setTexture("_DistorsionPattern", d.Pattern);
            material->setColor("_DistorsionPatternColor", d.Color);
            material->setInt("_DistorsionPatternTiling", d.Tiling);
            material->setFloat("_DistorsionPatternSpeedX", -d.SpeedX);
            material->setFloat("_DistorsionPatternSpeedY", -d.SpeedY);
        }
        renderer->setEnabled(PortalSettings.EnableRender);
    }

    upkeepCameras(main);

    // Without a mesh of its own the collider takes the surface's mesh filter mesh, which is PortalMesh.
    if (engine::MeshCollider* collider = meshcollider.get(); collider && collider->sharedMesh)
        collider->sharedMesh = nullptr;
    if (!gameObject().getComponent<engine::Collider>()) engine::Log::error("No collider component found");

    const std::shared_ptr<engine::RenderTexture>& view = RenderTexts.front();
    // It is the partner's flag that counts here: if the partner surface is not drawn, nobody sees
    // this view. The material and cameras above have been kept up to date all the same.
    if (!PairedPortal || !pppm->PortalSettings.EnableRender || !view) return;
    // Deepest first, so that each nearer camera sees the view texture its deeper neighbour just filled.
    const int deepest = std::min(ViewSettings.Recursion.Steps, static_cast<int>(PortalCamObjs.size())) - 1;
    // With Steps at 3 the cameras run 2, 1, 0; with 30 steps and 21 slots they start at 20; with 0
    // the loop does not run. All steps write the same view texture, so it ends up holding the
    // image of camera 0.
    for (int j = deepest; j >= 0; --j) {
        GameObject* object = PortalCamObjs[static_cast<std::size_t>(j)].get();
        Camera* camera = object ? object->getComponent<Camera>() : nullptr;
        if (camera) renderCamera(*camera, main, j);
    }
}

// Cameras are made only up to the current step count. Raising Steps adds the missing ones in the
// next pass; lowering it leaves the extra objects in their slots, no longer updated or rendered.
void PortalManager::upkeepCameras(Camera& main) {
    const std::string& surfaceName = gameObject().name();
    const int count = std::min(ViewSettings.Recursion.Steps, static_cast<int>(PortalCamObjs.size()));
    for (int c = 0; c < count; ++c) {
        engine::Handle<GameObject>& slot = PortalCamObjs[static_cast<std::size_t>(c)];
        if (GameObject* object = slot.get()) {
            // Keeps the camera names in step when the surface itself is renamed.
            if (!portal_view::isCameraName(object->name(), surfaceName, c))
                object->setName(portal_view::cameraName(surfaceName, c));
            if (Camera* camera = object->getComponent<Camera>()) {
                camera->clearFlags = engine::CameraClearFlags::SolidColor;
                if (camera->depth != main.depth - 1.0f) camera->depth = main.depth - 1.0f;
                camera->renderingPath = main.renderingPath;
                camera->useOcclusionCulling = main.useOcclusionCulling;
                camera->allowHDR = main.allowHDR;
                camera->allowMSAA = main.allowMSAA;
            }
        } else {
            GameObject& made = gameObject().scene().createObject(portal_view::cameraName(surfaceName, c));
            made.setTag("Untagged");
            // The parent matters: renderCamera sets a local pose, which is meant in this surface's
            // space.
            made.transform().setParent(&transform());
            // Drawn only on request, by the pass below.
            Camera* camera = made.addComponent<Camera>();
            camera->setEnabled(false);
            camera->nearClipPlane = kNearClip;
            camera->clearFlags = engine::CameraClearFlags::SolidColor;
            made.addComponent<engine::Skybox>();
            slot = &made;
        }
        // Each portal puts its own sky on the partner's cameras, since those render the view this
        // surface shows. The partner may not have made its cameras yet, so empty slots are passed
        // over and filled in on a later pass.
        const auto& partnerSlots = pppm->PortalCamObjs;
        if (static_cast<std::size_t>(c) < partnerSlots.size())
            if (GameObject* partnerCamera = partnerSlots[static_cast<std::size_t>(c)].get())
                if (auto* sky = partnerCamera->getComponent<engine::Skybox>())
                    sky->material = PairedPortalSkybox;
    }
}

// Carries the viewer through the pair: the main camera's pose is taken relative to the partner
// surface and applied as a local pose under this one, so the camera sees out of this surface what
// the viewer would see through the partner. Lens values are copied first because the projection
// below is built from them.
void PortalManager::renderCamera(Camera& camera, Camera& main, int step) {
    camera.setAspect(main.aspect());
    camera.fieldOfView = main.fieldOfView;
    camera.farClipPlane = main.farClipPlane;

    engine::Transform& partner = PairedPortal->transform();
    engine::Transform& mainTransform = main.transform();
    // From the pose the main view is drawn at, so that the two views agree between physics steps.
    const engine::Vector3 mainInPartner = partner.inverseTransformPoint(engine::DrawnPose::position(mainTransform));
    const float distance = glm::distance(transform().position(), partner.position());
    engine::Transform& cameraTransform = camera.transform();
    cameraTransform.setLocalPosition(portal_view::cameraLocalPosition(mainInPartner, distance, step));
    cameraTransform.setLocalRotation(
        portal_view::cameraLocalRotation(partner.rotation(), engine::DrawnPose::rotation(mainTransform)));

    camera.cullingMask = engine::LayerMask(
        portal_view::cullingMask(main.cullingMask.value, PortalFunctionality.ExcludedObjsFromRender));

    // Whatever lies between the camera and this surface (the wall the portal is on and all behind it) must
    // not show: the near plane is laid on the surface's plane.
    camera.resetProjectionMatrix();
    // The oblique matrix is derived from the camera's current projection, so without the reset
    // above it would build on the slanted one of the pass before. When no plane comes back, the
    // plain projection stays in use.
    if (auto plane = portal_view::obliqueNearPlane(camera.worldToCameraMatrix(), cameraTransform.position(),
                                                   transform().position(), transform().forward()))
        camera.setProjectionMatrix(camera.calculateObliqueMatrix(*plane));

    // Rendered into the scratch texture because the partner surface, which shows the view texture,
    // may itself be in the picture, and a texture cannot be read and drawn into at once. The copy
    // must follow each render, so that the next nearer camera finds it.
    camera.targetTexture = TempRenderText;
    camera.render();
    engine::Graphics::copyTexture(*TempRenderText, *RenderTexts.front());
    camera.targetTexture = nullptr;
}

} // namespace game
