/*
 * Runs coroutine routines and named delayed calls for one scene, and forwards the Behaviour
 * methods to that scene's scheduler. A started routine runs at once to its first wait; after that
 * fixedStep resumes those waiting for a physics step, and afterUpdate resumes the frame and
 * seconds waits, then fires due calls. Routine bodies and called methods may start or cancel work
 * while the lists are being walked, so cancelling never erases an entry: blank entries are erased
 * before or after a walk.
 */
#include "engine/runtime/Scheduler.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeInfo.h"

#include <algorithm>

namespace engine {
namespace {
// Starts at 1 because a RoutineId of 0 means no routine. All schedulers share it, so ids do not
// repeat between scenes.
unsigned long long g_nextRoutine = 1;

// Does not ask whether the component is enabled: disabling it alone leaves its routines running.
bool ownerAlive(const Handle<Behaviour>& h) {
    Behaviour* b = h.get();
    return b && !b->isDestroying() && b->gameObject().activeInHierarchy();
}
} // namespace

// Routine::release handed these coroutine frames over to the scheduler, so those still suspended
// are freed here.
Scheduler::~Scheduler() {
    for (Entry& e : m_routines)
        if (e.handle) e.handle.destroy();
}

void Scheduler::note(Entry& e) {
    e.frame = Time::frameCount();
    e.fixedStep = m_fixedSteps;
    // Seconds run on the frame clock, also for a wait that began inside a physics step.
    if (e.handle.promise().wait == WaitKind::Seconds)
        e.due = Time::realtimeSinceStartup() + e.handle.promise().seconds;
}

void Scheduler::cancel(Entry& e) {
    if (!e.handle) return;
    // A routine cannot free its own frame while it runs: it is destroyed once it suspends.
    for (Running& r : m_running)
        if (r.id == e.id.value) {
            // resume reads this flag when the routine next suspends or ends, and destroys the
            // frame then.
            r.cancelled = true;
            return;
        }
    e.handle.destroy();
    e.handle = {};
}

Scheduler::Entry* Scheduler::find(unsigned long long id) {
    for (Entry& e : m_routines)
        if (e.id.value == id) return &e;
    return nullptr;
}

// Runs one routine to its next wait or its end; true if it is still alive. The id and handle are
// copied first, because the body may start routines and so reallocate m_routines.
bool Scheduler::resume(size_t index) {
    const unsigned long long id = m_routines[index].id.value;
    Routine::Handle h = m_routines[index].handle;
    h.promise().wait = WaitKind::None;
    m_running.push_back({id, false});
    h.resume(); // may start, stop or cancel routines, this one included
    // Nested resumes have popped their own records by now, so the last one belongs to this
    // routine.
    const bool cancelled = m_running.back().cancelled;
    m_running.pop_back();
    Entry* e = find(id); // the list may have grown meanwhile
    // final_suspend suspends, so a finished frame still exists: done() can be asked, and the frame
    // must be destroyed by hand.
    if (cancelled || h.done()) {
        h.destroy();
        if (e) e->handle = {};
        return false;
    }
    if (e) note(*e);
    return true;
}

// The id comes back even if the routine already ended in its first run; stopping it later does
// nothing.
RoutineId Scheduler::start(Behaviour& owner, Routine routine) {
    if (!routine.valid()) return {};
    RoutineId id{g_nextRoutine++};
    m_routines.push_back({id, Handle<Behaviour>(owner), routine.release()});
    // Runs synchronously up to its first wait, like a plain call.
    resume(m_routines.size() - 1);
    return id;
}

void Scheduler::stop(RoutineId id) {
    if (Entry* e = find(id.value)) cancel(*e);
}

void Scheduler::stopAll(const Behaviour& owner) {
    for (Entry& e : m_routines)
        if (e.owner.get() == &owner) cancel(e);
}

void Scheduler::sweep() {
    for (Entry& e : m_routines)
        if (e.handle && !ownerAlive(e.owner)) cancel(e);
    std::erase_if(m_routines, [](const Entry& e) { return !e.handle; });
}

void Scheduler::fixedStep() {
    // Counted before the walk: a wait begun in this step's fixed updates carries the old count,
    // say 7, and resumes now at 8, while one begun during the walk carries 8 and stays for the
    // next step.
    ++m_fixedSteps;
    sweep();
    // Index walk: resumed routines may start new ones, which wait for a later step.
    size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = m_routines[i];
        if (!e.handle || e.handle.promise().wait != WaitKind::FixedStep || e.fixedStep >= m_fixedSteps)
            continue;
        // Asked again after the sweep, since a routine resumed earlier in this walk may have
        // deactivated or destroyed this owner.
        if (!ownerAlive(e.owner)) continue;
        resume(i);
    }
    std::erase_if(m_routines, [](const Entry& e) { return !e.handle; });
}

void Scheduler::afterUpdate() {
    sweep();
    long frame = Time::frameCount();
    float now = Time::realtimeSinceStartup();
    size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = m_routines[i];
        // A routine that suspended in this frame waits for a later one, even with a wait of zero
        // seconds.
        if (!e.handle || e.frame >= frame) continue;
        WaitKind w = e.handle.promise().wait;
        bool ready = w == WaitKind::Frame || (w == WaitKind::Seconds && now + 1e-6f >= e.due);
        if (!ready || !ownerAlive(e.owner)) continue;
        resume(i);
    }
    std::erase_if(m_routines, [](const Entry& e) { return !e.handle; });

    // Delayed and repeating calls, by operation name.
    std::erase_if(m_calls, [](const Call& c) { return !c.owner; });
    // Calls added by the methods run below lie past this count, so a method that invokes itself
    // without delay runs once a frame instead of endlessly.
    size_t calls = m_calls.size();
    for (size_t i = 0; i < calls; ++i) {
        if (i >= m_calls.size()) break;
        // A copy, because the method may add calls and move the list.
        Call c = m_calls[i];
        if (c.due > now + 1e-6f) continue;
        Behaviour* b = c.owner.get();
        if (!b) continue;
        if (c.period > 0.0f) {
            // Counted from the due time, not from now, so lateness does not add up: due at 1.0
            // with period 0.5 and fired at 1.02, it is next due at 1.5. A call several periods
            // behind catches up by one firing a frame.
            m_calls[i].due = c.due + c.period;
        } else {
            // Blanked before the method runs, so isInvoking no longer counts this call inside it.
            m_calls[i].owner = nullptr;
        }
        if (!ownerAlive(c.owner)) continue;
        const TypeInfo* declaredBy = nullptr;
        const MethodInfo* m = b->type().findMethod(c.method, &declaredBy);
        if (!m) {
            Log::error("Trying to invoke method " + b->type().name() + "." + c.method +
                       " couldn't be called.");
            continue;
        }
        if (auto err = m->invoke(declaredBy->self(b), nlohmann::json::array())) Log::error(*err);
    }
    std::erase_if(m_calls, [](const Call& c) { return !c.owner; });
}

// A negative delay acts as none, and a period of zero or less makes a single call.
void Scheduler::addInvoke(Behaviour& owner, const std::string& method, float delay, float period) {
    m_calls.push_back({Handle<Behaviour>(owner), method, Time::realtimeSinceStartup() + std::max(0.0f, delay),
                       std::max(0.0f, period)});
}

// A null `method` cancels all of the owner's calls. Entries are blanked in place because
// afterUpdate may be walking the list by index.
void Scheduler::cancelInvoke(const Behaviour& owner, const std::string* method) {
    for (Call& c : m_calls)
        if (c.owner.get() == &owner && (!method || c.method == *method)) c.owner = nullptr;
}

bool Scheduler::isInvoking(const Behaviour& owner, const std::string& method) const {
    for (const Call& c : m_calls)
        if (c.owner.get() == &owner && c.method == method) return true;
    return false;
}

// A routine that deactivates its own object still runs on to its next wait, and is destroyed
// there.
void Behaviour::objectDeactivated() {
    if (auto* s = gameObject().scene().findSystem<Scheduler>()) s->stopAll(*this);
}

RoutineId Behaviour::startRoutine(Routine routine) {
    return gameObject().scene().system<Scheduler>().start(*this, std::move(routine));
}
void Behaviour::stopRoutine(RoutineId id) {
    gameObject().scene().system<Scheduler>().stop(id);
}
void Behaviour::stopAllRoutines() {
    gameObject().scene().system<Scheduler>().stopAll(*this);
}
void Behaviour::invoke(const std::string& method, float delay) {
    gameObject().scene().system<Scheduler>().addInvoke(*this, method, delay, 0.0f);
}
void Behaviour::invokeRepeating(const std::string& method, float delay, float period) {
    gameObject().scene().system<Scheduler>().addInvoke(*this, method, delay, period);
}
void Behaviour::cancelInvoke() {
    gameObject().scene().system<Scheduler>().cancelInvoke(*this, nullptr);
}
void Behaviour::cancelInvoke(const std::string& method) {
    gameObject().scene().system<Scheduler>().cancelInvoke(*this, &method);
}
bool Behaviour::isInvoking(const std::string& method) const {
    return gameObject().scene().system<Scheduler>().isInvoking(*this, method);
}

} // namespace engine
