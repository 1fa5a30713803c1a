// Crossing of objects through a portal pair: tracking slots, crossing clones at the partner, and the
// hand-over when a tracked object leaves the volume beyond the portal plane.
#include "game/portals/PortalManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Skybox.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/portals/PortalLaunchable.h"
#include "game/portals/PortalWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace game {

using engine::GameObject;
using engine::Handle;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

// Clone pose: this surface's local space into the partner root's, turned half about the vertical.
constexpr Vector3 kCloneScale{-1.5f, 1.5f, 5.0f};
constexpr float kCloneOffset = -0.007f;
/// Launch speed out of a floor portal per unit of fall speed.
constexpr float kLaunchFactor = 3.0f;
/// The partner lies in a floor when its forward axis points this far down.
constexpr float kFloorForwardY = -0.05f;
/// The partner stands as a wall while its forward axis points no further up or down than this.
constexpr float kWallForwardY = 0.5f;
constexpr float kMinExitSpeedSquared = 1e-10f;
const char* const kCloneSuffix = " CloneTarnick";

std::string idText(const GameObject& o) {
    return std::to_string(o.instanceId());
}

bool hasChildren(const GameObject& o) {
    return o.transform().childCount() > 0;
}

bool carriesCamera(const GameObject& o) {
    return o.getComponent<engine::Camera>() != nullptr;
}

PortalWalker* walkerOf(const GameObject& o) {
    return o.getComponent<PortalWalker>();
}

// Every active transform of the hierarchy, the top included, depth first in child order.
template <class F>
void forEachInHierarchy(Transform& t, F&& f) {
    if (!t.gameObject().activeInHierarchy()) return;
    f(t);
    for (std::size_t i = 0; i < t.children().size(); ++i)
        forEachInHierarchy(*t.children()[i], f);
}

GameObject* firstCamera(const GameObject& o) {
    engine::Camera* cam = o.getComponentInChildren<engine::Camera>();
    return cam ? &cam->gameObject() : nullptr;
}

/// Level geometry as a character meets it: neither a trigger, nor a body that gives way, nor a character.
bool standsFirm(const engine::Collider& c) {
    if (c.isTrigger || dynamic_cast<const engine::CharacterController*>(&c)) return false;
    const engine::RigidBody* body = c.attachedRigidbody();
    return !body || body->isKinematic;
}

/// The nearest firm collider along a ray within `reach`, as `layer` meets the world.
bool firmHit(Vector3 from, Vector3 direction, float reach, int layer, engine::RaycastHit& out) {
    const std::uint32_t mask = engine::Physics::layerMatrix()[static_cast<std::size_t>(layer)];
    for (const engine::RaycastHit& hit :
         engine::Physics::raycastAll(from, direction, reach, mask, engine::QueryTriggerInteraction::Ignore))
        if (hit.collider && standsFirm(*hit.collider)) {
            out = hit;
            return true;
        }
    return false;
}

// A character keeps its height against the opening it crossed. Out of a wall portal whose opening sits
// lower over its floor than the one it walked into, its feet would end in that floor: it stands on it.
void standOnFloor(GameObject& character) {
    auto* controller = character.getComponent<engine::CharacterController>();
    if (!controller) return;
    Transform& t = character.transform();
    const float scale = std::abs(t.lossyScale().y);
    const float half = std::max(controller->height * 0.5f, controller->radius) * scale;
    const float reach = half + controller->skinWidth;
    const Vector3 middle = t.transformPoint(controller->center);
    engine::RaycastHit floor, ceiling;
    // Within its skin of the floor it stands as the controller keeps it.
    if (!firmHit(middle, -engine::math::kUp, half, character.layer(), floor)) return;
    const float lift = reach - floor.distance;
    // Nothing over its head to lift it into: otherwise the controller sorts it out as before.
    if (firmHit(middle, engine::math::kUp, half + lift, character.layer(), ceiling)) return;
    t.setPosition(t.position() + engine::math::kUp * lift);
}

// A pose in this surface's space turned half about the vertical into the partner root's: where a crossing
// clone stands.
void mirroredLocal(const Transform& surface, Vector3 position, Quaternion rotation, Vector3& localPosition,
                   Quaternion& localRotation) {
    Vector3 q = surface.inverseTransformPoint(position);
    // While a portal opens its root widens from a tenth of its width: read straight through that, a point
    // beside the middle would stand up to ten times as far out, and its clone metres away at the partner.
    if (const Transform* root = surface.parent(); root && std::abs(root->localScale().x) > 1e-4f)
        q.x *= std::abs(root->localScale().x);
    localPosition = {kCloneScale.x * q.x, kCloneScale.y * q.y, kCloneScale.z * (kCloneOffset - q.z)};
    localRotation =
        engine::math::angleAxis(180.0f, {0.0f, -1.0f, 0.0f}) * (glm::inverse(surface.rotation()) * rotation);
}

} // namespace

void PortalManager::reflectCrossing(engine::TypeBuilder<PortalManager>& b) {
    using S = CrossingSlot;
    constexpr auto slots = &PortalManager::m_slots;
    b.column("CollidedObjs", slots, &S::object)
        .column("CollidedObjsInitName", slots, &S::initName)
        .column("CollidedObjsInitMaterials", slots, &S::initMaterials)
        .column("StandardObjShader", slots, &S::standardShader)
        .column("CollidedObjsAlwaysTeleport", slots, &S::alwaysTeleport)
        .column("CollidedObjsFirstTrig", slots, &S::firstTrig)
        .column("CollidedObjsFirstTrigDist", slots, &S::firstTrigDist)
        .column("ProxDetCollidedObjs", slots, &S::detector)
        .column("CloneCollidedObjs", slots, &S::clone)
        .column("CollidedObjVelocity", slots, &S::velocity)
        .column("ContinueTriggerEvents", slots, &S::continueTriggerEvents)
        .field("AllowTrigger", &PortalManager::AllowTrigger)
        .field("ObjCollidedCamObj", &PortalManager::ObjCollidedCamObj)
        .field("ObjCloneCollidedCamObj", &PortalManager::ObjCloneCollidedCamObj)
        .field("AcquireNextPos", &PortalManager::AcquireNextPos)
        .field("PreviousCollidedObjsInternalParentPos", &PortalManager::PreviousCollidedObjsInternalParentPos)
        .method("ResetVars", &PortalManager::ResetVars);
}

int PortalManager::crossingLayer() const {
    const Transform* root = transform().parent();
    const bool first = root && root->gameObject().name().find("Portal1") != std::string::npos;
    return first ? kFirstCrossingLayer : kSecondCrossingLayer;
}

GameObject* PortalManager::partnerSurface() const {
    return PairedPortal.get();
}

GameObject* PortalManager::trackedCamera(const std::vector<Handle<GameObject>>& slots) {
    if (slots.size() > 1 && slots[1]) return slots[1].get();
    return slots.empty() ? nullptr : slots[0].get();
}

// Slot 0: the camera inside a character (the player's); slot 1: a childless object that is a camera itself.
void PortalManager::bookkeepCameras(GameObject& object, std::vector<Handle<GameObject>>& slots) {
    if (hasChildren(object)) {
        const bool character = walkerOf(object) != nullptr;
        forEachInHierarchy(object.transform(), [&](Transform& t) {
            if (character && carriesCamera(t.gameObject())) slots[0] = &t.gameObject();
        });
    } else if (carriesCamera(object)) {
        slots[1] = &object;
    }
}

void PortalManager::enterCrossing(engine::Collider& other) {
    if (!tarnickactive) return;
    GameObject& o = other.gameObject();
    // Level geometry touching the volume (the floor under a wall portal, the wall behind it) cannot move,
    // so it never crosses: left alone, it is neither tracked nor copied, nor does it halt the slots.
    if (!other.attachedRigidbody() && !o.getComponent<engine::CharacterController>()) return;
    // Just put here by the partner, it is on its way out: taken again it would be handed straight back (a
    // player coming up out of a floor portal and stopped by a wall would sink into it again, and loop).
    if (refuseArrival(o)) return;
    // A crossing clone, or a second collider of what is already tracked, is refused without halting the
    // slots: with the pair side by side on one wall, the clone coming out of the one touches the other's
    // volume, and a halted slot would hand the player over to a clone left behind the wall.
    const std::string& name = o.name();
    if (name.find(idText(o)) != std::string::npos || name.find("CloneTarnick") != std::string::npos) return;
    AllowTrigger = false;

    for (const auto& excluded : PortalFunctionality.ExcludedObjsFromTrigger)
        if (excluded == &o) return;
    if (ignorecollisionlayermask.contains(o.layer())) return;
    if (&o == &gameObject() || o.getComponent<PortalManager>()) return;
    AllowTrigger = true;
    placeGuards();

    const std::size_t n = m_slots.size();
    m_slots.push_back(CrossingSlot{.object = &o, .initName = name});

    // Objects that carry a camera but are not the player: where the camera sat, for the hand-over.
    if (!walkerOf(o)) {
        auto both = [this](auto&& set) {
            set(*this);
            if (pppm) set(*pppm);
        };
        if (hasChildren(o)) {
            both([](PortalManager& p) { p.EnterTriggerTimes = 0; });
            forEachInHierarchy(o.transform(), [&](Transform& t) {
                if (!carriesCamera(t.gameObject())) return;
                const Vector3 local = t.localPosition();
                both([&](PortalManager& p) {
                    p.CollidedObjsParentPreviousFirstPos = local;
                    p.AcquireNextPos = true;
                });
            });
        }
        if (!AcquireNextPos) {
            if (carriesCamera(o)) {
                both([](PortalManager& p) { ++p.EnterTriggerTimes; });
                if (EnterTriggerTimes == 2) CollidedObjsExternalParent = false;
            }
        } else if (!hasChildren(o) && carriesCamera(o)) {
            const Vector3 local = o.transform().localPosition();
            both([&](PortalManager& p) {
                p.CollidedObjsParentPreviousSecondPos = local;
                p.AcquireNextPos = false;
            });
        }
    }

    if (auto* renderer = o.getComponent<engine::MeshRenderer>()) {
        const auto material = renderer->sharedMaterial();
        const bool standard = material && material->shader() && material->shader()->name() == "Standard";
        m_slots[n].standardShader = standard;
        if (!standard)
            engine::Log::error(
                "The shader of object material is not 'Standard', mesh clippping will not be possible");
        if (standard && PortalSettings.EnableClipPlane)
            m_slots[n].initMaterials.Materials = renderer->sharedMaterials();
    }
    m_slots[n].continueTriggerEvents = true;
}

void PortalManager::updateSlots() {
    if (!AllowTrigger) return;
    const int layer = crossingLayer();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].continueTriggerEvents) continue;
        GameObject* o = m_slots[i].object.get();
        if (!o) continue;
        o->setLayer(layer);
        if (!m_slots[i].detector) makeDetector(i, *o);
        GameObject* detector = m_slots[i].detector.get();
        if (!detector || !PortalMesh) continue;

        bookkeepCameras(*o, ObjCollidedCamObj);
        updateDetector(*detector, *o);

        if (CrossingSlot& slot = m_slots[i]; !slot.alwaysTeleport) {
            if (!slot.firstTrig) {
                slot.firstTrigDist = entrySide(*o, *detector);
                slot.firstTrig = true;
            }
            // Measured once: an object that first touched from behind the surface never crosses.
            if (slot.firstTrigDist < 0.0f) {
                slot.alwaysTeleport = true;
                o->setName(o->name() + " " + idText(*o));
            }
        }
        if (m_slots[i].alwaysTeleport && !m_slots[i].clone) makeClone(i, *o);
        if (m_slots[i].alwaysTeleport) {
            if (GameObject* clone = m_slots[i].clone.get()) {
                poseClone(*clone, *o);
                if (restsPastPlane(*o, *detector)) {
                    // Come to rest more than half way through: it would never leave the volume on its own.
                    handOver(i, *o, *clone);
                    // Out of the partner whole, or it would rest half through that one instead.
                    if (GameObject* partner = partnerSurface()) settleInFront(*o, partner->transform());
                    restoreLayer(*o);
                    ResetVars(true);
                    return;
                }
            }
        }
    }
}

void PortalManager::makeClone(std::size_t slot, GameObject& object) {
    GameObject* partner = partnerSurface();
    if (!partner) return;
    Transform& pt = partner->transform();
    GameObject& clone = engine::instantiate(object, pt.position(), pt.rotation());

    if (hasChildren(clone)) {
        const bool character = walkerOf(clone) != nullptr;
        forEachInHierarchy(clone.transform(), [&](Transform& t) {
            for (auto* listener : t.gameObject().getComponents<engine::AudioListener>())
                engine::destroy(*listener);
            if (character && carriesCamera(t.gameObject())) ObjCloneCollidedCamObj[0] = &t.gameObject();
        });
    } else if (carriesCamera(clone)) {
        ObjCloneCollidedCamObj[1] = &clone;
    }

    if (ObjCloneCollidedCamObj[0] && clone.compareTag("Player")) {
        clone.setTag("Untagged");
        if (auto* walker = walkerOf(clone)) walker->standInFor(walkerOf(object));
        if (auto* launchable = clone.getComponent<PortalLaunchable>()) launchable->standIn();
    }

    clone.setName(m_slots[slot].initName + kCloneSuffix);
    clone.transform().setPosition(pt.position());
    clone.transform().setParent(pt.parent(), true);
    m_slots[slot].clone = &clone;
}

void PortalManager::poseClone(GameObject& clone, GameObject& object) {
    const Vector3 fromPosition = clone.transform().localPosition();
    const Quaternion fromRotation = clone.transform().localRotation();
    Vector3 localPosition;
    Quaternion localRotation;
    mirroredLocal(transform(), object.transform().position(), object.transform().rotation(), localPosition,
                  localRotation);
    clone.transform().setLocalPosition(localPosition);
    clone.transform().setLocalRotation(localRotation);
    // Posed by steps like the object it mirrors, and drawn between them the same way.
    if (engine::DrawnPose::isBlended(object.transform()))
        engine::DrawnPose::recordStepMotion(clone.transform(), fromPosition, fromRotation);
    // The clone is placed every step; what gravity and contacts gave it in between must not build up.
    if (auto* body = clone.getComponent<engine::RigidBody>(); body && !body->isKinematic) {
        body->setVelocity(Vector3(0.0f));
        body->setAngularVelocity(Vector3(0.0f));
    }

    GameObject* cam = trackedCamera(ObjCollidedCamObj);
    GameObject* cloneCam = trackedCamera(ObjCloneCollidedCamObj);
    if (cam && cloneCam) {
        auto* sky = cloneCam->getComponent<engine::Skybox>();
        if (PairedPortalSkybox) {
            if (!sky) sky = cloneCam->addComponent<engine::Skybox>();
            sky->material = PairedPortalSkybox;
        } else if (sky) {
            engine::destroy(*sky);
        }
        if (GameObject* cloneInner = ObjCloneCollidedCamObj[0].get()) {
            if (GameObject* inner = ObjCollidedCamObj[0].get()) {
                const Vector3 innerFrom = cloneInner->transform().localPosition();
                cloneInner->transform().setLocalPosition(inner->transform().localPosition());
                cloneInner->transform().setLocalRotation(inner->transform().localRotation());
                // Its bob is drawn between steps as the camera it copies is; its look is the latest.
                if (engine::DrawnPose::isBlended(inner->transform()))
                    engine::DrawnPose::recordStepMotion(cloneInner->transform(), innerFrom,
                                                        cloneInner->transform().localRotation());
            }
        }
    }
    if (GameObject* first = firstCamera(clone); first && playercam)
        first->transform().setLocalRotation(playercam->transform().localRotation());
    orderCloneCamera(clone);
}

bool PortalManager::throughPartner(Vector3& position, Quaternion& rotation) const {
    const GameObject* partner = partnerSurface();
    if (!tarnickactive || !partner) return false;
    Vector3 localPosition;
    Quaternion localRotation;
    mirroredLocal(transform(), position, rotation, localPosition, localRotation);
    const Transform* root = partner->transform().parent();
    position = root ? root->transformPoint(localPosition) : localPosition;
    rotation = root ? root->rotation() * localRotation : localRotation;
    return true;
}

void PortalManager::exitCrossing(engine::Collider& other) {
    GameObject& o = other.gameObject();
    forgetArrival(o);
    restoreLayer(o);
    AllowTrigger = true;

    const std::string id = idText(o);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        GameObject* t = m_slots[i].object.get();
        if (!t || idText(*t) != id) continue;
        if (GameObject* clone = m_slots[i].clone.get()) {
            handOver(i, *t, *clone);
        } else if (!m_slots[i].alwaysTeleport) {
            // Never a candidate (it came from behind the surface): it is not handed over, but its slot
            // closes, or later updates would keep it on the crossing layer, falling through every
            // placeable floor, for as long as anything stays in the volume.
            t->setName(m_slots[i].initName);
            closeSlot(i);
        }
    }

    const bool children = hasChildren(o);
    const bool camera = carriesCamera(o);
    if (children != camera) {
        CollidedObjsExternalParent = !children;
        if (pppm) pppm->CollidedObjsExternalParent = !children;
    }
    ResetVars(true);
}

void PortalManager::handOver(std::size_t i, GameObject& t, GameObject& clone) {
    GameObject* partner = partnerSurface();
    const Vector3 partnerForward = partner ? partner->transform().forward() : Vector3(0.0f);

    auto* body = t.getComponent<engine::RigidBody>();
    m_slots[i].velocity = body ? -partnerForward * glm::length(body->velocity()) : Vector3(0.0f);

    // Out of a floor portal: launched up by three times the fall speed, crossed or not.
    if (partnerForward.y < kFloorForwardY) {
        if (auto* launchable = t.getComponent<PortalLaunchable>()) {
            const PortalWalker* walker = walkerOf(t);
            launchable->launch(partnerForward * (walker ? walker->verticalSpeed() : 0.0f) * kLaunchFactor);
        }
    }

    PortalWalker* walker = walkerOf(t);
    GameObject* innerCamera = nullptr;
    if (hasChildren(t) && !walker) {
        forEachInHierarchy(t.transform(), [&](Transform& tr) {
            if (&tr != &t.transform() && carriesCamera(tr.gameObject())) innerCamera = &tr.gameObject();
        });
        if (innerCamera) PreviousCollidedObjsInternalParentPos = innerCamera->transform().position();
    }

    bookkeepCameras(t, ObjCollidedCamObj);
    bookkeepCameras(clone, ObjCloneCollidedCamObj);

    GameObject* detector = m_slots[i].detector.get();
    const bool crossed = detector && planeDistance(t, *detector) > 0.0f;
    if (crossed) {
        Transform& tt = t.transform();
        const Transform& ct = clone.transform();
        if (!walker) {
            if (!hasChildren(t)) {
                // A recorded local position stands only for a camera object; anything else riding a
                // parent comes out where its clone is, like a loose object.
                if (tt.parent() && carriesCamera(t))
                    tt.setLocalPosition(CollidedObjsExternalParent ? CollidedObjsParentPreviousSecondPos
                                                                   : CollidedObjsParentPreviousFirstPos);
                else
                    tt.setPosition(ct.position());
            } else {
                tt.setPosition(ct.position());
                if (innerCamera) innerCamera->transform().setPosition(PreviousCollidedObjsInternalParentPos);
            }
        }

        GameObject* cam = trackedCamera(ObjCollidedCamObj);
        GameObject* cloneCam = trackedCamera(ObjCloneCollidedCamObj);
        if (cam && cloneCam) {
            auto* sky = cam->getComponent<engine::Skybox>();
            if (PairedPortalSkybox && cloneCam->getComponent<engine::Skybox>() && !sky)
                sky = cam->addComponent<engine::Skybox>();
            if (sky) sky->material = PairedPortalSkybox;
            if (auto* c = cam->getComponent<engine::Camera>()) c->setEnabled(true);
        }

        // The jump through the portal carries the motion drawn between steps along with it.
        const Vector3 oldPosition = tt.localPosition();
        const Quaternion oldRotation = tt.localRotation();
        const Quaternion turn = engine::math::normalize(ct.rotation() * glm::inverse(tt.rotation()));
        if (walker) {
            walker->restartLook();
            tt.setPosition(ct.position());
            if (std::abs(partnerForward.y) < kWallForwardY) standOnFloor(t);
        }
        if (!t.compareTag("Player")) tt.setRotation(ct.rotation());
        engine::DrawnPose::teleported(tt, oldPosition, oldRotation, turn);
        GameObject* ownCam = firstCamera(t);
        GameObject* cloneFirstCam = firstCamera(clone);
        if (ownCam && cloneFirstCam) ownCam->transform().setRotation(cloneFirstCam->transform().rotation());
        const Vector3 exit = m_slots[i].velocity;
        if (body && glm::dot(exit, exit) >= kMinExitSpeedSquared) body->setVelocity(exit);
        if (pppm) pppm->arrived(t);
    }

    giveBack(i, t);
    closeSlot(i);
}

void PortalManager::giveBack(std::size_t i, GameObject& t) {
    t.setName(m_slots[i].initName);
    if (auto* renderer = t.getComponent<engine::MeshRenderer>();
        renderer && PortalSettings.EnableClipPlane && m_slots[i].standardShader) {
        // Nothing saved (clipping was off at entry) leaves the materials alone rather than stripping them.
        auto& saved = m_slots[i].initMaterials.Materials;
        if (!saved.empty()) renderer->setSharedMaterials(saved);
        saved.clear();
    }
}

void PortalManager::letGo() {
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        GameObject* o = m_slots[i].object.get();
        if (!o) continue;
        giveBack(i, *o);
        restoreLayer(*o);
        // Half through, it would stay in the wall that takes it back once the portal is gone.
        if (m_slots[i].alwaysTeleport) settleInFront(*o, transform());
        forgetArrival(*o);
        if (pppm) pppm->forgetArrival(*o);
        closeSlot(i);
    }
    ResetVars(true);
}

void PortalManager::closeSlot(std::size_t i) {
    CrossingSlot& slot = m_slots[i];
    slot.object = nullptr;
    slot.initName.clear();
    slot.alwaysTeleport = false;
    slot.firstTrig = false;
    slot.firstTrigDist = 0.0f;
    if (GameObject* d = slot.detector.get()) engine::destroy(*d);
    if (GameObject* c = slot.clone.get()) dropClone(*c);
    slot.detector = nullptr;
    slot.clone = nullptr;
    slot.velocity = Vector3(0.0f);
    slot.continueTriggerEvents = false;
}

// Out of the world at once: the object that just took its place must not be pushed off it by the clone's
// colliders for the rest of the frame.
void PortalManager::dropClone(GameObject& clone) {
    clone.setActive(false);
    engine::destroy(clone);
}

void PortalManager::ResetVars(bool checkFree) {
    if (checkFree) {
        if (m_slots.empty()) return;
        for (const CrossingSlot& slot : m_slots)
            if (slot.object) return;
        m_slots.clear();
        return;
    }
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (GameObject* c = m_slots[i].clone.get()) dropClone(*c);
        if (GameObject* d = m_slots[i].detector.get()) engine::destroy(*d);
        if (GameObject* o = m_slots[i].object.get(); o && walkerOf(*o)) {
            if (auto* cam = o->getComponentInChildren<engine::Camera>(true); cam && !cam->enabled())
                cam->setEnabled(true);
        }
    }
    m_slots.clear();
}

} // namespace game
