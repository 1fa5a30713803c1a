/*
 * Runs the life of a scene's objects, components and systems. Objects own their components, while
 * the scene keeps a flat list of raw component pointers in registration order for dispatch. A
 * component goes through awake, onEnable, start and then the phase callbacks, with flags recording
 * which step was delivered so that none is repeated. Callbacks may add or destroy things at any
 * point, so walks use handles or indexes, and destroyed entries become null until
 * processDestroys() removes them. Destruction runs callbacks first and frees memory afterwards.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <unordered_set>

namespace engine {

Scene::Scene(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}

// Runs once: the destructor calls it again, and m_tearingDown turns that call into a no-op. A
// scene that was not running delivers no callbacks here.
void Scene::shutdown() {
    if (m_tearingDown) return;
    m_tearingDown = true;
    if (!m_running) return;
    m_running = false; // anything made by the callbacks below just goes with the scene
    // Disable, then destroy, as a destroyed object would; over a snapshot, since callbacks may add objects.
    std::vector<Handle<Component>> all;
    for (Component* c : m_components)
        if (c) all.emplace_back(c);
    // Each handle is resolved again just before use, since an earlier callback may have destroyed
    // the component. The flag is cleared before onDisable() so a nested call cannot deliver it
    // twice.
    for (auto& h : all)
        if (Component* c = h.get(); c && c->m_enableDelivered) {
            c->m_enableDelivered = false;
            c->onDisable();
            c->objectDeactivated();
        }
    for (auto& h : all)
        if (Component* c = h.get(); c && c->m_awoken && !c->m_destroying) {
            c->m_destroying = true;
            c->onDestroy();
        }
}

Scene::~Scene() {
    shutdown();
    for (auto& o : m_objects)
        o->m_destroying = true;
    // The raw pointers go before the objects that own what they point to; m_ordered is likewise
    // cleared before m_systems.
    m_components.clear();
    // Objects go before systems: component destructors may still talk to their system.
    m_objects.clear();
    m_ordered.clear();
    m_systems.clear();
}

GameObject& Scene::createObject(std::string name) {
    m_objects.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject& o = *m_objects.back();
    // The Transform is made inside the GameObject constructor and so bypasses registerComponent().
    // It is listed here without running awake() or onEnable().
    m_components.push_back(&o.transform());
    return o;
}

// Components added before the scene runs, or to an inactive object, are only listed;
// startRunning() or activateSubtree() wakes them later.
void Scene::registerComponent(Component& c) {
    m_components.push_back(&c);
    GameObject& o = c.gameObject();
    if (!m_running || !o.activeInHierarchy()) return;
    c.m_awoken = true;
    c.awake();
    // Everything is tested again because awake() may have disabled the component, deactivated its
    // object, destroyed it, or already caused onEnable() to be delivered.
    if (c.m_enabled && !c.m_enableDelivered && o.activeInHierarchy() && !c.m_destroying) {
        c.m_enableDelivered = true;
        c.onEnable();
        if (!c.m_started) m_pendingStart.push_back(&c);
    }
}

// On an inactive object or before awake only the stored enabled flag matters, and activation acts
// on it later. Comparing it with m_enableDelivered makes onEnable() and onDisable() alternate.
void Scene::componentEnabledChanged(Component& c) {
    if (!m_running || !c.m_awoken || !c.gameObject().activeInHierarchy() || c.m_destroying) return;
    if (c.m_enabled && !c.m_enableDelivered) {
        c.m_enableDelivered = true;
        c.onEnable();
        if (!c.m_started) m_pendingStart.push_back(&c);
    } else if (!c.m_enabled && c.m_enableDelivered) {
        c.m_enableDelivered = false;
        c.onDisable();
    }
}

// Lists a parent before its children; destroyImmediate() relies on this when it walks the list
// backwards.
void Scene::collectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* t : root.transform().children())
        collectSubtree(t->gameObject(), out);
}

void Scene::startRunning() {
    if (m_running) return;
    // Set before any callback, so components added by an awake() are woken at once by
    // registerComponent() and need not be in the list below.
    m_running = true;
    // Awake for everything first, then enable: all set-up finishes before any start.
    std::vector<Handle<Component>> woken;
    for (Component* c : std::vector<Component*>(m_components))
        if (c && !c->m_awoken && c->gameObject().activeInHierarchy()) woken.emplace_back(c);
    for (auto& h : woken)
        if (Component* c = h.get(); c && !c->m_awoken && c->gameObject().activeInHierarchy()) {
            c->m_awoken = true;
            c->awake();
        }
    for (auto& h : woken)
        if (Component* c = h.get();
            c && c->m_enabled && !c->m_enableDelivered && c->gameObject().activeInHierarchy()) {
            c->m_enableDelivered = true;
            c->onEnable();
            if (!c->m_started) m_pendingStart.push_back(c);
        }
}

void Scene::activateSubtree(GameObject& root) {
    if (!m_running || m_tearingDown) return;
    std::vector<GameObject*> objs;
    collectSubtree(root, objs);
    std::vector<Handle<Component>> comps;
    for (GameObject* o : objs)
        if (o->activeInHierarchy())
            for (auto& c : o->m_components)
                comps.emplace_back(c.get());
    // All awakes finish before the first onEnable(), as in startRunning(). Activity is checked
    // again each time because an earlier callback may have switched part of the subtree off.
    for (auto& h : comps)
        if (Component* c = h.get(); c && !c->m_awoken && c->gameObject().activeInHierarchy()) {
            c->m_awoken = true;
            c->awake();
        }
    for (auto& h : comps)
        if (Component* c = h.get(); c && c->m_enabled && !c->m_enableDelivered && !c->m_destroying &&
                                    c->gameObject().activeInHierarchy()) {
            c->m_enableDelivered = true;
            c->onEnable();
            if (!c->m_started) m_pendingStart.push_back(c);
        }
}

void Scene::deactivateSubtree(GameObject& root) {
    if (!m_running) return;
    std::vector<GameObject*> objs;
    collectSubtree(root, objs);
    std::vector<Handle<Component>> comps;
    for (GameObject* o : objs)
        for (auto& c : o->m_components)
            comps.emplace_back(c.get());
    // A component is skipped if an earlier onDisable() made its object active again.
    for (auto& h : comps)
        if (Component* c = h.get(); c && !c->gameObject().activeInHierarchy()) {
            if (c->m_enableDelivered) {
                c->m_enableDelivered = false;
                c->onDisable();
            }
            // Called for disabled components too, unlike onDisable(), which needs an earlier
            // onEnable().
            c->objectDeactivated();
        }
}

void Scene::runPendingStarts() {
    // Starts may make objects whose own starts join the list; run until it is empty.
    while (!m_pendingStart.empty()) {
        std::vector<Component*> batch;
        // Swapping leaves an empty list for starts queued by the callbacks, so the batch being
        // walked does not grow.
        batch.swap(m_pendingStart);
        for (Component* c : batch) {
            // A component enabled, disabled and enabled again before its start is queued twice;
            // m_started makes the second entry do nothing.
            if (!c || c->m_started || c->m_destroying) continue;
            if (!c->isActiveAndEnabled()) continue; // starts when it is next enabled
            c->m_started = true;
            c->start();
        }
    }
}

// The count is fixed at the start, so components added during a phase wait for the next dispatch.
// An index survives a reallocation of the list, and eraseComponent() nulls slots instead of
// removing them, so no component is skipped or visited twice.
void Scene::dispatch(Phase phase) {
    size_t n = m_components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_components[i];
        // m_started holds back every phase until start() has run, and m_enableDelivered leaves out
        // disabled components.
        if (!c || !c->m_started || c->m_destroying || !c->m_enableDelivered) continue;
        switch (phase) {
        case Phase::FixedUpdate:
            c->fixedUpdate();
            break;
        case Phase::Update:
            c->update();
            break;
        case Phase::LateUpdate:
            c->lateUpdate();
            break;
        case Phase::Gui:
            c->onGUI();
            break;
        }
    }
}

void Scene::destroy(Object& object, float delaySeconds) {
    // No delay: this frame, whichever clock asked. A delay runs on the frame clock.
    float due = delaySeconds > 0.0f ? Time::realtimeSinceStartup() + delaySeconds : -1e30f;
    m_pendingDestroy.push_back({Handle<Object>(&object), due});
}

void Scene::processDestroys(float now) {
    // Outside every walk: drop the slots of components destroyed at once during the frame.
    std::erase(m_components, nullptr);
    std::erase(m_pendingStart, nullptr);
    if (m_pendingDestroy.empty()) return;
    std::vector<PendingDestroy> due;
    // Due requests move to their own list before any callback runs, so a destroy() made from
    // onDestroy() can append to m_pendingDestroy and waits for the next call. Requests whose
    // target is already gone are dropped.
    std::erase_if(m_pendingDestroy, [&](PendingDestroy& p) {
        if (!p.target) return true;
        if (p.due <= now + 1e-6f) {
            due.push_back(p);
            return true;
        }
        return false;
    });
    // Destroying a parent also destroys its children, so a later request in the same batch may
    // find its handle empty.
    for (auto& p : due)
        if (Object* o = p.target.get()) destroyImmediate(*o);
    std::erase(m_components, nullptr);
    std::erase(m_pendingStart, nullptr);
}

// Only runs callbacks; the caller removes the pointers and frees the component. The mark is set
// first, so destroying the component again from its own callback returns early. One that was never
// awoken gets no onDestroy().
void Scene::teardown(Component& c) {
    if (c.m_destroying) return;
    c.m_destroying = true;
    if (c.m_enableDelivered) {
        c.m_enableDelivered = false;
        c.onDisable();
    }
    if (c.m_awoken) c.onDestroy();
}

void Scene::eraseComponent(Component& c) {
    std::replace(m_components.begin(), m_components.end(), &c, static_cast<Component*>(nullptr));
    std::replace(m_pendingStart.begin(), m_pendingStart.end(), &c, static_cast<Component*>(nullptr));
}

void Scene::destroyImmediate(Object& object) {
    if (auto* comp = dynamic_cast<Component*>(&object)) {
        GW_ASSERT(comp != &comp->gameObject().transform(),
                  "Scene::destroyImmediate(): a Transform cannot be destroyed alone");
        if (comp->m_destroying) return;
        teardown(*comp);
        eraseComponent(*comp);
        auto& list = comp->gameObject().m_components;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == comp; });
        // This frees the component, so the caller's reference is dead on return.
        if (it != list.end()) list.erase(it);
        return;
    }
    auto* obj = dynamic_cast<GameObject*>(&object);
    GW_ASSERT(obj, "Scene::destroyImmediate(): not a scene object");
    if (obj->m_destroying) return;
    std::vector<GameObject*> subtree;
    collectSubtree(*obj, subtree);
    // The whole subtree is marked before any callback, so name and tag searches skip it and a
    // nested destroyImmediate() on one of its objects returns at once.
    for (GameObject* o : subtree)
        o->m_destroying = true;
    // Children first, so a parent's onDestroy still sees none of its children half-destroyed.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        for (auto& c : (*it)->m_components)
            teardown(*c);
    // Unlinks the root from a parent that survives; eraseObjects() only clears child lists inside
    // the dead subtree.
    obj->transform().detachFromParent();
    eraseObjects(subtree);
}

void Scene::eraseObjects(const std::vector<GameObject*>& dead) {
    std::unordered_set<const GameObject*> set(dead.begin(), dead.end());
    // Done while the objects still exist, because their component lists supply the pointers to
    // null.
    for (GameObject* o : dead)
        for (auto& c : o->m_components)
            eraseComponent(*c);
    // Stable erase keeps creation order for searches and dispatch.
    std::vector<std::unique_ptr<GameObject>> doomed;
    // With B dead, A B C D becomes A C D followed by B. Ownership of the tail then moves to
    // `doomed`, so m_objects is already consistent when destructors run at doomed.clear().
    auto it = std::stable_partition(m_objects.begin(), m_objects.end(),
                                    [&](auto& p) { return !set.count(p.get()); });
    for (auto d = it; d != m_objects.end(); ++d)
        doomed.push_back(std::move(*d));
    m_objects.erase(it, m_objects.end());
    // Children's hierarchy links point into the doomed set only; drop them together.
    for (auto& d : doomed)
        d->m_transform->m_children.clear();
    doomed.clear();
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

GameObject* Scene::find(std::string_view name) const {
    // A slash makes the name a path. findByPath() also returns inactive objects, so activity is
    // tested on its result.
    if (name.find('/') != std::string_view::npos) {
        GameObject* o = findByPath(name);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    GameObject* found = nullptr;
    std::vector<const GameObject*> alike;
    // The walk goes on after the first match only to collect the others for the warning.
    for (auto& o : m_objects) {
        if (o->name() != name || !o->activeInHierarchy() || o->m_destroying) continue;
        if (!found) found = o.get();
        alike.push_back(o.get());
    }
    if (alike.size() > 1) warnSharedName(name, alike);
    return found;
}

void Scene::warnSharedName(std::string_view name, const std::vector<const GameObject*>& alike) const {
    // Each shared name is reported once per scene, so a search repeated every frame does not flood
    // the log.
    if (std::find(m_sharedNamesWarned.begin(), m_sharedNamesWarned.end(), name) != m_sharedNamesWarned.end())
        return;
    m_sharedNamesWarned.emplace_back(name);
    std::string paths;
    for (const GameObject* o : alike)
        paths += (paths.empty() ? "" : ", ") + pathOf(*o);
    Log::warning((m_path.empty() ? m_name : m_path) + ": " + std::to_string(alike.size()) +
                 " objects are named '" + std::string(name) + "' (" + paths +
                 "); a search by that name takes the first");
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (auto& o : m_objects)
        if (o->tag() == tag && o->activeInHierarchy() && !o->m_destroying) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (o->tag() == tag && o->activeInHierarchy() && !o->m_destroying) out.push_back(o.get());
    return out;
}

// "A/B/C" is split into the root name "A" and "B/C", which Transform::find() resolves below it. If
// the rest is not found under one root, the next root with the same name is tried.
GameObject* Scene::findByPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& o : m_objects) {
        if (o->transform().parent() || o->name() != first || o->m_destroying) continue;
        if (slash == std::string_view::npos) return o.get();
        if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

// Builds from the leaf up: "C", then "B/C", then "A/B/C".
std::string Scene::pathOf(const GameObject& object) {
    std::string path = object.name();
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

void Scene::addSystem(std::type_index type, std::unique_ptr<SceneSystem> system) {
    m_systems.push_back({type, std::move(system)});
    // The system is held by unique_ptr, so this raw pointer stays valid when m_systems
    // reallocates.
    m_ordered.push_back(m_systems.back().system.get());
    // A system made during a walk joins the order after it.
    if (m_walking == 0) sortSystems();
}

void Scene::sortSystems() {
    // Stable, so systems with equal order() keep the order they were added in.
    std::stable_sort(m_ordered.begin(), m_ordered.end(),
                     [](const SceneSystem* a, const SceneSystem* b) { return a->order() < b->order(); });
}

void Scene::forEachSystem(const std::function<void(SceneSystem&)>& fn) {
    // Index walk over the order as it was when the walk began: no allocation per frame.
    size_t n = m_ordered.size();
    ++m_walking;
    for (size_t i = 0; i < n; ++i)
        fn(*m_ordered[i]);
    // m_walking counts nested walks, and sorting inside one would move entries under the outer
    // index. The outermost walk therefore sorts once at its end, if systems were added.
    if (--m_walking == 0 && m_ordered.size() != n) sortSystems();
}

} // namespace engine
