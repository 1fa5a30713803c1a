// Crossing of objects through a portal pair: tracking slots, proximity detectors, crossing clones at the
// partner, and the hand-over when a tracked object leaves the volume beyond the portal plane.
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

namespace engine {
// The tables keep their flags as lists of bools, which std::vector packs into bits.
template <>
struct Codec<std::vector<bool>> {
    static constexpr FieldKind kind = FieldKind::List;
    static bool read(const nlohmann::json& v, std::vector<bool>& out, ReadContext& ctx) {
        if (!v.is_array()) return ctx.fail("expected an array");
        out.clear();
        for (const auto& e : v) {
            if (!e.is_boolean()) return ctx.fail("expected an array of true or false");
            out.push_back(e.get<bool>());
        }
        return true;
    }
    static nlohmann::json write(const std::vector<bool>& v, const WriteContext&) {
        nlohmann::json a = nlohmann::json::array();
        for (bool b : v)
            a.push_back(b);
        return a;
    }
    static void copy(std::vector<bool>& d, const std::vector<bool>& s, const CopyContext&) { d = s; }
};
} // namespace engine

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
/// Below this speed (m/s) a body straddling the plane counts as come to rest.
constexpr float kRestSpeed = 0.05f;
/// Gap a body settled out of a portal keeps from its plane, m.
constexpr float kSettleGap = 0.01f;
/// An object handed over enters the partner's volume within a step or two; an entry later than this is a
/// new approach, not the arrival.
constexpr float kArrivalWindow = 0.1f;

// Guard slabs: probes run this far in front of the surface, reach this far past the opening's rim, and the
// slab behind a found surface is this big and starts this far behind it (so rays hit the surface first).
constexpr float kProbeStandOff = 0.25f;
constexpr float kProbeReach = 1.0f;
constexpr float kGuardSide = 5.0f;
constexpr float kGuardThickness = 1.0f;
constexpr float kGuardInset = 0.002f;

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

} // namespace

void PortalManager::reflectCrossing(engine::TypeBuilder<PortalManager>& b) {
    b.field("CollidedObjs", &PortalManager::CollidedObjs)
        .field("CollidedObjsInitName", &PortalManager::CollidedObjsInitName)
        .field("CollidedObjsInitMaterials", &PortalManager::CollidedObjsInitMaterials)
        .field("StandardObjShader", &PortalManager::StandardObjShader)
        .field("CollidedObjsAlwaysTeleport", &PortalManager::CollidedObjsAlwaysTeleport)
        .field("CollidedObjsFirstTrig", &PortalManager::CollidedObjsFirstTrig)
        .field("CollidedObjsFirstTrigDist", &PortalManager::CollidedObjsFirstTrigDist)
        .field("ProxDetCollidedObjs", &PortalManager::ProxDetCollidedObjs)
        .field("CloneCollidedObjs", &PortalManager::CloneCollidedObjs)
        .field("CollidedObjVelocity", &PortalManager::CollidedObjVelocity)
        .field("ContinueTriggerEvents", &PortalManager::ContinueTriggerEvents)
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
    AllowTrigger = false;

    for (const auto& excluded : PortalFunctionality.ExcludedObjsFromTrigger)
        if (excluded == &o) return;
    if (ignorecollisionlayermask.contains(o.layer())) return;
    const std::string& name = o.name();
    if (&o == &gameObject() || o.getComponent<PortalManager>() || name.find(idText(o)) != std::string::npos ||
        name.find("CloneTarnick") != std::string::npos)
        return;
    AllowTrigger = true;
    placeGuards();

    const std::size_t n = CollidedObjs.size();
    CollidedObjs.emplace_back(&o);
    CollidedObjsInitName.push_back(name);
    CollidedObjsInitMaterials.emplace_back();
    StandardObjShader.push_back(false);
    CollidedObjsAlwaysTeleport.push_back(false);
    CollidedObjsFirstTrig.push_back(false);
    CollidedObjsFirstTrigDist.push_back(0.0f);
    ProxDetCollidedObjs.emplace_back();
    CloneCollidedObjs.emplace_back();
    CollidedObjVelocity.emplace_back(0.0f);
    ContinueTriggerEvents.push_back(false);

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
        StandardObjShader[n] = standard;
        if (!standard)
            engine::Log::error(
                "The shader of object material is not 'Standard', mesh clippping will not be possible");
        if (standard && PortalSettings.EnableClipPlane)
            CollidedObjsInitMaterials[n].Materials = renderer->sharedMaterials();
    }
    ContinueTriggerEvents[n] = true;
}

void PortalManager::updateSlots() {
    if (!AllowTrigger) return;
    const int layer = crossingLayer();
    for (std::size_t i = 0; i < CollidedObjs.size(); ++i) {
        if (!ContinueTriggerEvents[i]) continue;
        GameObject* o = CollidedObjs[i].get();
        if (!o) continue;
        o->setLayer(layer);
        if (!ProxDetCollidedObjs[i]) makeDetector(i, *o);
        GameObject* detector = ProxDetCollidedObjs[i].get();
        if (!detector || !PortalMesh) continue;

        bookkeepCameras(*o, ObjCollidedCamObj);
        updateDetector(*detector, *o);

        if (!CollidedObjsAlwaysTeleport[i]) {
            if (!CollidedObjsFirstTrig[i]) {
                CollidedObjsFirstTrigDist[i] = entrySide(*o, *detector);
                CollidedObjsFirstTrig[i] = true;
            }
            // Measured once: an object that first touched from behind the surface never crosses.
            if (CollidedObjsFirstTrigDist[i] < 0.0f) {
                CollidedObjsAlwaysTeleport[i] = true;
                o->setName(o->name() + " " + idText(*o));
            }
        }
        if (CollidedObjsAlwaysTeleport[i] && !CloneCollidedObjs[i]) makeClone(i, *o);
        if (CollidedObjsAlwaysTeleport[i]) {
            if (GameObject* clone = CloneCollidedObjs[i].get()) {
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

bool PortalManager::inOpening(Vector3 point, float depth) const {
    if (!tarnickactive || !PortalMesh) return false;
    const Transform& t = transform();
    if (std::abs(glm::dot(point - t.position(), t.forward())) > depth) return false;
    const Vector3 p = t.inverseTransformPoint(point);
    const Vector3 e = PortalMesh->bounds().extents;
    return std::abs(p.x) < e.x && std::abs(p.y) < e.y;
}

const GameObject* PortalManager::cloneBeyond(const GameObject& object, Vector3 point) const {
    if (!tarnickactive) return nullptr;
    const Transform& t = transform();
    if (glm::dot(point - t.position(), t.forward()) <= 0.0f) return nullptr;
    for (std::size_t i = 0; i < CollidedObjs.size(); ++i)
        if (CollidedObjs[i].get() == &object && CollidedObjsAlwaysTeleport[i])
            if (const GameObject* clone = CloneCollidedObjs[i].get()) return clone;
    return nullptr;
}

float PortalManager::planeDistance(const GameObject& object, const GameObject& detector) {
    const Transform& d = detector.transform();
    return glm::dot(object.transform().position() - d.position(), d.forward());
}

// Where the object was at the start of the step in which it is first measured: a fast object may already
// be past the plane by then, although it came from the room.
float PortalManager::entrySide(const GameObject& object, const GameObject& detector) {
    const float now = planeDistance(object, detector);
    Vector3 velocity(0.0f);
    if (auto* body = object.getComponent<engine::RigidBody>())
        velocity = body->velocity();
    else if (auto* controller = object.getComponent<engine::CharacterController>())
        velocity = controller->velocity();
    const float inwards = glm::dot(velocity, detector.transform().forward());
    return inwards > 0.0f ? now - inwards * engine::Time::deltaTime() : now;
}

bool PortalManager::restsPastPlane(const GameObject& object, const GameObject& detector) {
    auto* body = object.getComponent<engine::RigidBody>();
    // A held cube is frozen where the player carries it: still, but not at rest.
    if (!body || body->isKinematic || body->constraints == engine::RigidbodyConstraints::FreezeAll)
        return false;
    const Vector3 v = body->velocity();
    return glm::dot(v, v) < kRestSpeed * kRestSpeed && planeDistance(object, detector) > 0.0f;
}

void PortalManager::settleInFront(GameObject& object, const Transform& surface) {
    const Vector3 n = surface.forward();
    float depth = 0.0f;
    if (const auto* box = object.getComponent<engine::BoxCollider>()) {
        const Transform& t = object.transform();
        const Vector3 half = glm::abs(box->size * t.lossyScale()) * 0.5f;
        depth = half.x * std::abs(glm::dot(t.right(), n)) + half.y * std::abs(glm::dot(t.up(), n)) +
                half.z * std::abs(glm::dot(t.forward(), n));
    }
    const float out = -glm::dot(object.transform().position() - surface.position(), n);
    const float missing = depth + kSettleGap - out;
    if (missing <= 0.0f) return;
    object.transform().setPosition(object.transform().position() - n * missing);
    if (auto* body = object.getComponent<engine::RigidBody>()) body->setVelocity(Vector3(0.0f));
}

void PortalManager::restoreLayer(GameObject& o) {
    if (o.compareTag("Player"))
        o.setLayer(kPlayerLayer);
    else if (o.compareTag("EnergyBall"))
        o.setLayer(kEnergyBallLayer);
    else if (o.compareTag("Box"))
        o.setLayer(kBoxLayer);
}

void PortalManager::makeDetector(std::size_t slot, GameObject& object) {
    GameObject& detector = engine::createObject(object.name() + " Proximity Detector");
    detector.transform().setParent(&transform(), false);
    detector.transform().setLocalPosition(Vector3(0.0f));
    detector.transform().setLocalRotation(engine::math::identity());
    ProxDetCollidedObjs[slot] = &detector;
}

// The detector slides on the portal plane under the tracked camera (or the object), within the mesh's extent.
void PortalManager::updateDetector(GameObject& detector, GameObject& object) {
    const GameObject* camera = trackedCamera(ObjCollidedCamObj);
    const Vector3 reference = camera ? camera->transform().position() : object.transform().position();
    const Vector3 p = transform().inverseTransformPoint(reference);
    const Vector3 e = PortalMesh->bounds().extents;
    Vector3 local = detector.transform().localPosition();
    if (-e.x < p.x && p.x < e.x) local.x = p.x;
    if (-e.y < p.y && p.y < e.y) local.y = p.y;
    detector.transform().setLocalPosition(local);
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

    clone.setName(CollidedObjsInitName[slot] + kCloneSuffix);
    clone.transform().setPosition(pt.position());
    clone.transform().setParent(pt.parent(), true);
    CloneCollidedObjs[slot] = &clone;
}

void PortalManager::poseClone(GameObject& clone, GameObject& object) {
    const Vector3 q = transform().inverseTransformPoint(object.transform().position());
    const Vector3 fromPosition = clone.transform().localPosition();
    const Quaternion fromRotation = clone.transform().localRotation();
    clone.transform().setLocalPosition(
        {kCloneScale.x * q.x, kCloneScale.y * q.y, kCloneScale.z * (kCloneOffset - q.z)});
    const Quaternion half = engine::math::angleAxis(180.0f, {0.0f, -1.0f, 0.0f});
    clone.transform().setLocalRotation(
        half * (glm::inverse(transform().rotation()) * object.transform().rotation()));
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

// Both the object's camera and its clone's draw to the screen while it straddles. The screen shows the
// object's own view until the clone's camera has come out of the partner's surface, then the clone's: the
// view never looks into the wall behind either surface.
void PortalManager::orderCloneCamera(GameObject& clone) {
    GameObject* own = trackedCamera(ObjCollidedCamObj);
    GameObject* mirrored = trackedCamera(ObjCloneCollidedCamObj);
    if (!own || !mirrored) return;
    if (mirrored != &clone && !mirrored->transform().isChildOf(clone.transform())) return;
    auto* ownCamera = own->getComponent<engine::Camera>();
    auto* cloneCamera = mirrored->getComponent<engine::Camera>();
    GameObject* partner = partnerSurface();
    if (!ownCamera || !cloneCamera || !partner) return;
    const bool out = partner->transform().inverseTransformPoint(mirrored->transform().position()).z < 0.0f;
    cloneCamera->depth = ownCamera->depth + (out ? 1.0f : -1.0f);
}

void PortalManager::arrived(const GameObject& object) {
    forgetArrival(object);
    m_arrivals.push_back({object.instanceId(), engine::Time::time(), false});
}

bool PortalManager::refuseArrival(const GameObject& object) {
    for (auto it = m_arrivals.begin(); it != m_arrivals.end(); ++it) {
        if (it->id != object.instanceId()) continue;
        if (it->inside || engine::Time::time() - it->time <= kArrivalWindow) {
            it->inside = true;
            return true;
        }
        m_arrivals.erase(it);
        return false;
    }
    return false;
}

void PortalManager::forgetArrival(const GameObject& object) {
    std::erase_if(m_arrivals, [&](const Arrival& a) { return a.id == object.instanceId(); });
}

void PortalManager::exitCrossing(engine::Collider& other) {
    GameObject& o = other.gameObject();
    forgetArrival(o);
    restoreLayer(o);
    AllowTrigger = true;

    const std::string id = idText(o);
    for (std::size_t i = 0; i < CollidedObjs.size(); ++i) {
        GameObject* t = CollidedObjs[i].get();
        if (!t || idText(*t) != id) continue;
        if (GameObject* clone = CloneCollidedObjs[i].get()) {
            handOver(i, *t, *clone);
        } else if (!CollidedObjsAlwaysTeleport[i]) {
            // Never a candidate (it came from behind the surface): it is not handed over, but its slot
            // closes, or later updates would keep it on the crossing layer, falling through every
            // placeable floor, for as long as anything stays in the volume.
            t->setName(CollidedObjsInitName[i]);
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
    CollidedObjVelocity[i] = body ? -partnerForward * glm::length(body->velocity()) : Vector3(0.0f);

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

    GameObject* detector = ProxDetCollidedObjs[i].get();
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
        if (body && glm::dot(CollidedObjVelocity[i], CollidedObjVelocity[i]) >= kMinExitSpeedSquared)
            body->setVelocity(CollidedObjVelocity[i]);
        if (pppm) pppm->arrived(t);
    }

    t.setName(CollidedObjsInitName[i]);
    if (auto* renderer = t.getComponent<engine::MeshRenderer>();
        renderer && PortalSettings.EnableClipPlane && StandardObjShader[i]) {
        // Nothing saved (clipping was off at entry) leaves the materials alone rather than stripping them.
        auto& saved = CollidedObjsInitMaterials[i].Materials;
        if (!saved.empty()) renderer->setSharedMaterials(saved);
        saved.clear();
    }
    closeSlot(i);
}

void PortalManager::closeSlot(std::size_t i) {
    CollidedObjs[i] = nullptr;
    CollidedObjsInitName[i].clear();
    CollidedObjsAlwaysTeleport[i] = false;
    CollidedObjsFirstTrig[i] = false;
    CollidedObjsFirstTrigDist[i] = 0.0f;
    if (GameObject* d = ProxDetCollidedObjs[i].get()) engine::destroy(*d);
    if (GameObject* c = CloneCollidedObjs[i].get()) dropClone(*c);
    ProxDetCollidedObjs[i] = nullptr;
    CloneCollidedObjs[i] = nullptr;
    CollidedObjVelocity[i] = Vector3(0.0f);
    ContinueTriggerEvents[i] = false;
}

// Out of the world at once: the object that just took its place must not be pushed off it by the clone's
// colliders for the rest of the frame.
void PortalManager::dropClone(GameObject& clone) {
    clone.setActive(false);
    engine::destroy(clone);
}

void PortalManager::clearTables() {
    CollidedObjs.clear();
    CollidedObjsInitName.clear();
    CollidedObjsInitMaterials.clear();
    StandardObjShader.clear();
    CollidedObjsAlwaysTeleport.clear();
    CollidedObjsFirstTrig.clear();
    CollidedObjsFirstTrigDist.clear();
    ProxDetCollidedObjs.clear();
    CloneCollidedObjs.clear();
    CollidedObjVelocity.clear();
    ContinueTriggerEvents.clear();
}

void PortalManager::ResetVars(bool checkFree) {
    if (checkFree) {
        if (CollidedObjs.empty()) return;
        for (const auto& o : CollidedObjs)
            if (o) return;
        clearTables();
        return;
    }
    for (std::size_t i = 0; i < CollidedObjs.size(); ++i) {
        if (GameObject* c = CloneCollidedObjs[i].get()) dropClone(*c);
        if (GameObject* d = ProxDetCollidedObjs[i].get()) engine::destroy(*d);
        if (GameObject* o = CollidedObjs[i].get(); o && walkerOf(*o)) {
            if (auto* cam = o->getComponentInChildren<engine::Camera>(true); cam && !cam->enabled())
                cam->setEnabled(true);
        }
    }
    clearTables();
}

// Crossing objects ignore every placeable surface. The frame colliders of the template stand in for the
// carrying surface around the opening; these slabs stand in for placeable surfaces that meet the opening
// from the side (the floor under a wall portal, the wall beside a floor portal), found by probing along the
// portal plane on the room side.
void PortalManager::placeGuards() {
    Transform* root = transform().parent();
    if (!root) return;
    const bool first = root->gameObject().name().find("Portal1") != std::string::npos;
    const int layer = first ? kFirstFrameLayer : kSecondFrameLayer;
    const Vector3 half =
        PortalMesh ? PortalMesh->bounds().extents * transform().lossyScale() : Vector3(0.75f, 1.125f, 0.0f);
    const Vector3 origin = transform().position() - transform().forward() * kProbeStandOff;
    const Vector3 dirs[4] = {transform().right(), -transform().right(), transform().up(), -transform().up()};
    const float reach[4] = {half.x, half.x, half.y, half.y};

    if (guards.size() < 4) guards.resize(4);
    for (int k = 0; k < 4; ++k) {
        GameObject* guard = guards[k].get();
        if (!guard) {
            guard = &engine::createObject(root->gameObject().name() + " Guard " + std::to_string(k));
            guard->setLayer(layer);
            guard->transform().setParent(root, false);
            auto* box = guard->addComponent<engine::BoxCollider>();
            box->size = {kGuardSide, kGuardSide, kGuardThickness};
            guards[k] = guard;
        }
        engine::RaycastHit hit;
        const bool found =
            engine::Physics::raycast(origin, dirs[k], hit, reach[k] + kProbeReach, 1u << kPlaceableLayer,
                                     engine::QueryTriggerInteraction::Ignore);
        if (found) {
            const Vector3 into = -hit.normal;
            guard->transform().setWorldPose(hit.point + into * (kGuardInset + kGuardThickness * 0.5f),
                                            engine::math::lookRotation(into));
        }
        guard->setActive(found);
    }
}

} // namespace game
