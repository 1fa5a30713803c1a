// Trigger and collision callbacks of the step just made, to every component that hears them.
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/GameObject.h"

namespace engine {

using detail::BodySlot;
using detail::ColliderSlot;

namespace {

/// Every component on the objects that hear about a collider's events: its own object and, when it is on
/// a child, its body's object. Taken as handles so callbacks may destroy or add things.
void receivers(const Collider& c, const BodySlot* body, std::vector<Handle<Component>>& out) {
    out.clear();
    auto addObject = [&](const GameObject& o) {
        for (const auto& comp : o.components())
            out.emplace_back(comp.get());
    };
    addObject(c.gameObject());
    // The body's object is added only when it is a different one; otherwise its components would
    // hear each event twice. The collider's own object comes first.
    if (body && &body->body->gameObject() != &c.gameObject()) addObject(body->body->gameObject());
}

} // namespace

// Tells both sides of each event: for the pair (3, 8), listeners of 3 hear about 8, then listeners
// of 8 hear about 3.
void PhysicsWorld::Impl::deliverTriggers() {
    detail::ScratchPool<std::vector<detail::TriggerEvent>>::Lease events(triggerLists);
    *events = physics.triggerEvents();
    for (const detail::TriggerEvent& e : *events) {
        for (int side = 0; side < 2; ++side) {
            // Looked up anew for each side, because callbacks of the first side may have removed
            // either collider. If one is gone, the rest of the event is dropped.
            ColliderSlot* self = slotOf(side == 0 ? e.a : e.b);
            ColliderSlot* other = slotOf(side == 0 ? e.b : e.a);
            if (!self || !other) break;
            Handle<Collider> otherHandle(other->collider);
            detail::ScratchPool<std::vector<Handle<Component>>>::Lease hear(receiverLists);
            receivers(*self->collider, self->body, *hear);
            for (Handle<Component>& h : *hear) {
                Component* c = h.get();
                // Resolved again before each callback, as the previous one may have destroyed the
                // other collider. That ends this side, while a dead listener is merely skipped.
                Collider* o = otherHandle.get();
                if (!o) break;
                if (!c || c->isDestroying()) continue;
                switch (e.phase) {
                case detail::TriggerPhase::Enter:
                    c->onTriggerEnter(*o);
                    break;
                case detail::TriggerPhase::Stay:
                    c->onTriggerStay(*o);
                    break;
                case detail::TriggerPhase::Exit:
                    c->onTriggerExit(*o);
                    break;
                }
            }
        }
    }
}

// Turns a contact event into the view of one side. Normals in the event point from b towards a, so
// they are flipped for b and always point towards self.
Collision PhysicsWorld::Impl::collisionFor(const ColliderSlot& self, const ColliderSlot& other,
                                           const detail::ContactEvent& e, bool selfIsA) const {
    Collision col;
    col.collider = other.collider;
    col.rigidbody = other.body ? other.body->body : nullptr;
    col.gameObject = &other.collider->gameObject();
    col.transform = &other.collider->transform();
    // The event holds a's velocity minus b's, and listeners get the other's minus their own. If a
    // moves at 3 along x and b rests, a's listeners see -3 and b's see 3.
    col.relativeVelocity = selfIsA ? -e.relativeVelocity : e.relativeVelocity;
    for (const detail::ContactPointInfo& p : e.points) {
        const Vector3 n = selfIsA ? p.normal : -p.normal;
        col.contacts.push_back({p.point, n, p.separation, p.impulse, self.collider, other.collider});
        // Sums the impulses along the normals: 2 and 3 on upward normals give 5 upwards, while
        // opposite normals cancel out.
        col.impulse += n * p.impulse;
    }
    return col;
}

// The list holds only pairs that began touching in this step, so the only callback is
// onCollisionEnter.
void PhysicsWorld::Impl::deliverContacts() {
    detail::ScratchPool<std::vector<detail::ContactEvent>>::Lease events(contactLists);
    *events = physics.contactEvents();
    for (const detail::ContactEvent& e : *events) {
        for (int side = 0; side < 2; ++side) {
            ColliderSlot* self = slotOf(side == 0 ? e.a : e.b);
            ColliderSlot* other = slotOf(side == 0 ? e.b : e.a);
            if (!self || !other) break;
            // Built once per side, since the signs and the other collider differ, and then shared
            // by all listeners of that side.
            const Collision col = collisionFor(*self, *other, e, side == 0);
            detail::ScratchPool<std::vector<Handle<Component>>>::Lease hear(receiverLists);
            receivers(*self->collider, self->body, *hear);
            for (Handle<Component>& h : *hear)
                if (Component* c = h.get(); c && !c->isDestroying()) c->onCollisionEnter(col);
        }
    }
}

} // namespace engine
