#include "engine/runtime/Scheduler.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeInfo.h"

#include <algorithm>

namespace engine {
namespace {
unsigned long long g_nextRoutine = 1;

bool ownerAlive(const Handle<Behaviour>& h) {
    Behaviour* b = h.get();
    return b && !b->isDestroying() && b->gameObject().activeInHierarchy();
}
} // namespace

Scheduler::~Scheduler() {
    for (Entry& e : m_routines)
        if (e.handle) e.handle.destroy();
}

void Scheduler::note(Entry& e) {
    e.frame = Time::frameCount();
    e.fixedStep = m_fixedSteps;
    if (e.handle.promise().wait == WaitKind::Seconds) e.due = Time::time() + e.handle.promise().seconds;
}

bool Scheduler::resume(Entry& e) {
    e.handle.promise().wait = WaitKind::None;
    e.handle.resume();
    if (e.handle.done()) {
        e.handle.destroy();
        e.handle = {};
        return false;
    }
    note(e);
    return true;
}

RoutineId Scheduler::start(Behaviour& owner, Routine routine) {
    if (!routine.valid()) return {};
    Entry e{RoutineId{g_nextRoutine++}, Handle<Behaviour>(owner), routine.release()};
    // Runs synchronously up to its first wait, like a plain call.
    if (!resume(e)) return e.id;
    m_routines.push_back(e);
    return m_routines.back().id;
}

void Scheduler::stop(RoutineId id) {
    for (Entry& e : m_routines)
        if (e.id.value == id.value && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
}

void Scheduler::stopAll(const Behaviour& owner) {
    for (Entry& e : m_routines)
        if (e.owner.get() == &owner && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
}

void Scheduler::sweep() {
    for (Entry& e : m_routines)
        if (e.handle && !ownerAlive(e.owner)) {
            e.handle.destroy();
            e.handle = {};
        }
    std::erase_if(m_routines, [](const Entry& e) { return !e.handle; });
}

void Scheduler::fixedStep() {
    ++m_fixedSteps;
    sweep();
    // Index walk: resumed routines may start new ones, which wait for a later step.
    size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = m_routines[i];
        if (!e.handle || e.handle.promise().wait != WaitKind::FixedStep || e.fixedStep >= m_fixedSteps) continue;
        if (!ownerAlive(e.owner)) continue;
        Entry copy = e;
        bool alive = resume(copy);
        m_routines[i] = copy;
        if (!alive) m_routines[i].handle = {};
    }
    std::erase_if(m_routines, [](const Entry& e) { return !e.handle; });
}

void Scheduler::afterUpdate() {
    sweep();
    long frame = Time::frameCount();
    float now = Time::time();
    size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = m_routines[i];
        if (!e.handle || e.frame >= frame) continue;
        WaitKind w = e.handle.promise().wait;
        bool ready = w == WaitKind::Frame || (w == WaitKind::Seconds && now + 1e-6f >= e.due);
        if (!ready || !ownerAlive(e.owner)) continue;
        Entry copy = e;
        bool alive = resume(copy);
        m_routines[i] = copy;
        if (!alive) m_routines[i].handle = {};
    }
    std::erase_if(m_routines, [](const Entry& e) { return !e.handle; });

    // Delayed and repeating calls, by operation name.
    std::erase_if(m_calls, [](const Call& c) { return !c.owner; });
    size_t calls = m_calls.size();
    for (size_t i = 0; i < calls; ++i) {
        if (i >= m_calls.size()) break;
        Call c = m_calls[i];
        if (c.due > now + 1e-6f) continue;
        Behaviour* b = c.owner.get();
        if (!b) continue;
        if (c.period > 0.0f) {
            m_calls[i].due = c.due + c.period;
        } else {
            m_calls[i].owner = nullptr;
        }
        if (!ownerAlive(c.owner)) continue;
        const TypeInfo* declaredBy = nullptr;
        const MethodInfo* m = b->type().findMethod(c.method, &declaredBy);
        if (!m) {
            Log::error("Trying to invoke method " + b->type().name() + "." + c.method + " couldn't be called.");
            continue;
        }
        if (auto err = m->invoke(declaredBy->self(b), nlohmann::json::array())) Log::error(*err);
    }
    std::erase_if(m_calls, [](const Call& c) { return !c.owner; });
}

void Scheduler::addInvoke(Behaviour& owner, const std::string& method, float delay, float period) {
    m_calls.push_back({Handle<Behaviour>(owner), method, Time::time() + std::max(0.0f, delay), std::max(0.0f, period)});
}

void Scheduler::cancelInvoke(const Behaviour& owner, const std::string* method) {
    for (Call& c : m_calls)
        if (c.owner.get() == &owner && (!method || c.method == *method)) c.owner = nullptr;
}

bool Scheduler::isInvoking(const Behaviour& owner, const std::string& method) const {
    for (const Call& c : m_calls)
        if (c.owner.get() == &owner && c.method == method) return true;
    return false;
}

void Behaviour::objectDeactivated() {
    if (auto* s = gameObject().scene().findSystem<Scheduler>()) s->stopAll(*this);
}

RoutineId Behaviour::startRoutine(Routine routine) {
    return gameObject().scene().system<Scheduler>().start(*this, std::move(routine));
}
void Behaviour::stopRoutine(RoutineId id) { gameObject().scene().system<Scheduler>().stop(id); }
void Behaviour::stopAllRoutines() { gameObject().scene().system<Scheduler>().stopAll(*this); }
void Behaviour::invoke(const std::string& method, float delay) {
    gameObject().scene().system<Scheduler>().addInvoke(*this, method, delay, 0.0f);
}
void Behaviour::invokeRepeating(const std::string& method, float delay, float period) {
    gameObject().scene().system<Scheduler>().addInvoke(*this, method, delay, period);
}
void Behaviour::cancelInvoke() { gameObject().scene().system<Scheduler>().cancelInvoke(*this, nullptr); }
void Behaviour::cancelInvoke(const std::string& method) {
    gameObject().scene().system<Scheduler>().cancelInvoke(*this, &method);
}
bool Behaviour::isInvoking(const std::string& method) const {
    return gameObject().scene().system<Scheduler>().isInvoking(*this, method);
}

} // namespace engine
