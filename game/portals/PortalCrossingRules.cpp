// The rules a crossing goes by: which side of the portal plane an object is on and whether it has come to
// rest there, where it settles and which layer it gets back, the proximity detectors, the guard slabs
// beside the opening and the arrivals that must not cross straight back.
#include "game/portals/PortalManager.h"

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Objects.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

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

} // namespace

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
    for (const CrossingSlot& slot : m_slots)
        if (slot.object.get() == &object && slot.alwaysTeleport)
            if (const GameObject* clone = slot.clone.get()) return clone;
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
    const Transform& t = object.transform();
    float depth = 0.0f;
    Vector3 centre = t.position();
    if (const auto* box = object.getComponent<engine::BoxCollider>()) {
        const Vector3 half = glm::abs(box->size * t.lossyScale()) * 0.5f;
        depth = half.x * std::abs(glm::dot(t.right(), n)) + half.y * std::abs(glm::dot(t.up(), n)) +
                half.z * std::abs(glm::dot(t.forward(), n));
    } else if (const auto* capsule = object.getComponent<engine::CharacterController>()) {
        const Vector3 scale = glm::abs(t.lossyScale());
        const float radius = capsule->radius * std::max(scale.x, scale.z);
        const float half = std::max(capsule->height * 0.5f * scale.y, radius);
        depth = (half - radius) * std::abs(glm::dot(t.up(), n)) + radius + capsule->skinWidth;
        centre = t.transformPoint(capsule->center);
    }
    const float out = -glm::dot(centre - surface.position(), n);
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
    m_slots[slot].detector = &detector;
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
