/*
 * Runs one portal surface from set-up through its after-frame passes and sorts its trigger events.
 * onEnable clears the views and fixes the physics settings, then start looks up the scene objects
 * and the partner component pppm, without which no pass gets past upkeepPairLink. Each lateUpdate
 * asks upkeepPairLink whether the pair holds and a main camera is known, and only then lets
 * m_views render. Trigger events skip that check: a touching portal goes to overlapRule, which
 * ends this portal's live state, while other colliders feed the crossing slots.
 */
#include "game/portals/PortalManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/state/VantrelGames.h"

namespace game {

using engine::GameObject;
using engine::Handle;

GW_DEFINE_TYPE(PortalManager::AutoPairClass)
void PortalManager::AutoPairClass::reflect(engine::TypeBuilder<AutoPairClass>& b) {
    b.field("Enable", &AutoPairClass::Enable).field("PortalPairedName", &AutoPairClass::PortalPairedName);
}

GW_DEFINE_TYPE(PortalManager::PortalSettingsClass)
void PortalManager::PortalSettingsClass::reflect(engine::TypeBuilder<PortalSettingsClass>& b) {
    b.field("EnableRender", &PortalSettingsClass::EnableRender)
        .field("EnableObjsTrigger", &PortalSettingsClass::EnableObjsTrigger)
        .field("EnableClipPlane", &PortalSettingsClass::EnableClipPlane);
}

GW_DEFINE_TYPE(PortalManager::SceneAsyncLoadClass)
void PortalManager::SceneAsyncLoadClass::reflect(engine::TypeBuilder<SceneAsyncLoadClass>& b) {
    b.field("Enable", &SceneAsyncLoadClass::Enable).field("SceneIndex", &SceneAsyncLoadClass::SceneIndex);
}

GW_DEFINE_TYPE(PortalManager::PortalFunctionalityClass)
void PortalManager::PortalFunctionalityClass::reflect(engine::TypeBuilder<PortalFunctionalityClass>& b) {
    b.field("ExcludedObjsFromTrigger", &PortalFunctionalityClass::ExcludedObjsFromTrigger)
        .field("ExcludedObjsFromRender", &PortalFunctionalityClass::ExcludedObjsFromRender)
        .field("SceneAsyncLoad", &PortalFunctionalityClass::SceneAsyncLoad);
}

GW_DEFINE_TYPE(PortalManager::InitMaterialsList)
void PortalManager::InitMaterialsList::reflect(engine::TypeBuilder<InitMaterialsList>& b) {
    b.field("Materials", &InitMaterialsList::Materials);
}

GW_DEFINE_TYPE(PortalManager)
void PortalManager::reflect(engine::TypeBuilder<PortalManager>& b) {
    engine::registerEnum<DepthQualityEnum>(
        {{"Fast", DepthQualityEnum::Fast}, {"High", DepthQualityEnum::High}});
    b.field("AutoPair", &PortalManager::AutoPair)
        .field("PairedPortal", &PortalManager::PairedPortal)
        .field("PairedPortalSkybox", &PortalManager::PairedPortalSkybox)
        .field("ViewSettings", &PortalManager::ViewSettings)
        .field("PortalSettings", &PortalManager::PortalSettings)
        .field("ignorecollisionlayermask", &PortalManager::ignorecollisionlayermask)
        .field("PortalFunctionality", &PortalManager::PortalFunctionality)
        .field("tarnickputted", &PortalManager::tarnickputted)
        .field("tarnickactive", &PortalManager::tarnickactive)
        .field("PortalCamObjs", &PortalManager::PortalCamObjs)
        .field("CollidedObjsParentPreviousFirstPos", &PortalManager::CollidedObjsParentPreviousFirstPos)
        .field("CollidedObjsParentPreviousSecondPos", &PortalManager::CollidedObjsParentPreviousSecondPos)
        .field("CollidedObjsExternalParent", &PortalManager::CollidedObjsExternalParent)
        .field("EnterTriggerTimes", &PortalManager::EnterTriggerTimes);
    reflectCrossing(b);
}

// Both camera lists start with two empty entries, because trackedCamera chooses between slot 1 and
// slot 0 and so needs both to exist even when nothing is tracked.
PortalManager::PortalManager() : ObjCollidedCamObj(2), ObjCloneCollidedCamObj(2) {}
PortalManager::~PortalManager() = default;

engine::Camera* PortalManager::inGameCamera() const {
    return InGameCamera.get();
}

// Set-up A: every enabling starts from fresh slots; objects made before stay in the scene undriven.
void PortalManager::onEnable() {
    m_views.reset();
    // The length of this list caps how many recursion steps can have a camera, so the empty slots
    // must be there before the first view pass.
    PortalCamObjs.assign(kCameraSlots, nullptr);

    // Written again at each enabling, over whatever the level set: a kinematic body without
    // gravity stays where its transform puts it, however hard objects hit it.
    if (auto* body = gameObject().getComponent<engine::RigidBody>()) {
        body->mass = 1.0f;
        body->drag = 0.0f;
        body->angularDrag = 0.0f;
        body->useGravity = false;
        body->isKinematic = true;
        body->interpolation = engine::RigidbodyInterpolation::None;
        body->collisionDetectionMode = engine::CollisionDetectionMode::Discrete;
        body->constraints = engine::RigidbodyConstraints::None;
    }

    if (auto* collider = gameObject().getComponent<engine::MeshCollider>()) {
        collider->convex = true;
        collider->material = nullptr;
    }

    // A missing collider is only reported; the object stays on the exclusion list.
    for (const auto& excluded : PortalFunctionality.ExcludedObjsFromTrigger)
        if (excluded && !excluded->getComponent<engine::Collider>())
            engine::Log::error("One excluded wall doesn't have a collider component");
}

// Set-up B: a scene that lacks a piece leaves `pppm` unset, and the portal then never renders.
void PortalManager::start() {
    engine::Transform* root = transform().parent();
    engine::Transform* front = VantrelGames::FindDeepChild(root, "PortalFront");
    engine::Transform* back = VantrelGames::FindDeepChild(root, "PortalBack");
    // The lookups run in order and the first one that fails ends set-up, so pppm, taken last, is
    // set only when the frame parts, the player and the partner were all found.
    if (!front || !back) return;
    portalfront = front->gameObject().getComponent<engine::BoxCollider>();
    portalback = back->gameObject().getComponent<engine::BoxCollider>();

    player = gameObject().scene().findWithTag("Player");
    if (!player) return;
    playercam = player->getComponentInChildren<engine::Camera>();

    meshcollider = gameObject().getComponent<engine::MeshCollider>();
    mr = gameObject().getComponent<engine::MeshRenderer>();

    if (!PairedPortal) return;
    pppm = PairedPortal->getComponent<PortalManager>();
}

// The main camera can be dereferenced here because upkeepPairLink returns true only once
// InGameCamera is set.
void PortalManager::lateUpdate() {
    if (!upkeepPairLink()) return;
    const auto* filter = gameObject().getComponent<engine::MeshFilter>();
    PortalMesh = filter ? filter->mesh : nullptr;
    m_views.render(*InGameCamera);
}

// Needs pppm and a live pair, then tests the link from the partner's end: the partner must name
// this surface. A broken link costs at least two passes, one to let go and one to search, and even
// a successful search returns false, so its result is first tested in the pass after.
bool PortalManager::upkeepPairLink() {
    if (!pppm || !tarnickactive) return false;

    // The partner found at set-up is asked, even if PairedPortal has changed since.
    const bool valid = PairedPortal && pppm->PairedPortal == &gameObject();
    if (!valid) {
        if (ClearPairedPortal) {
            // The first pass after the pair broke only lets go; searching starts with the next.
            PairedPortal = nullptr;
            ClearPairedPortal = false;
        } else if (AutoPair.Enable) {
            if (!AutoPair.PortalPairedName.empty())
                PairedPortal = gameObject().scene().find(AutoPair.PortalPairedName);
        } else {
            // The scan does not stop at the first match: if several portals name this surface, the
            // last one listed becomes the partner.
            for (PortalManager* other : gameObject().scene().findObjectsOfType<PortalManager>())
                if (&other->gameObject() != &gameObject() && other->PairedPortal == &gameObject())
                    PairedPortal = &other->gameObject();
        }
        return false;
    }

    // Finding the camera uses up this pass, so rendering starts with the next one at the earliest;
    // if there is no main camera yet, the lookup is repeated each pass.
    if (!InGameCamera) {
        InGameCamera = engine::Camera::main();
        return false;
    }
    // Set only after a fully valid pass, so a partner assigned in the level is not dropped just
    // because the pair has not linked up yet.
    ClearPairedPortal = true;
    return true;
}

void PortalManager::onTriggerEnter(engine::Collider& other) {
    if (!enabled()) return;
    if (other.gameObject().compareTag("Portal")) {
        overlapRule(other);
        return;
    }
    enterCrossing(other);
}

// Which collider reported the stay does not matter, since one call goes over all slots;
// updateSlots must therefore bear being run more than once in a physics step.
void PortalManager::onTriggerStay(engine::Collider&) {
    if (!enabled()) return;
    updateSlots();
}

void PortalManager::onTriggerExit(engine::Collider& other) {
    if (!enabled()) return;
    exitCrossing(other);
}

// The touching portal's root is moved away, but it is this portal's flags that are cleared.
// Letting go has to come before the move, while the surfaces are still where the tracked objects
// straddle them.
void PortalManager::overlapRule(engine::Collider& other) {
    // Both go: whatever straddles either is put back on its room side first.
    letGo();
    if (auto* touching = other.gameObject().getComponent<PortalManager>()) touching->letGo();
    if (engine::Transform* root = other.transform().parent()) {
        // x and y are the same for every root sent away, so the random z alone keeps two of them
        // apart, for example (10000, 10000, 52000) and (10000, 10000, 730000).
        const float z = static_cast<float>(engine::Random::range(10000, 1000000));
        root->setLocalPosition({10000.0f, 10000.0f, z});
        root->setLocalRotation(engine::math::identity());
    }
    // Cleared even when the other surface has no root to move; from here upkeepPairLink returns
    // false until tarnickactive is set again.
    tarnickputted = false;
    tarnickactive = false;
}

} // namespace game
