#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneSystem.h"

#include <string>
#include <vector>

namespace engine {

/// Per-scene runner of timed routines and delayed/repeating calls. Resumes routines waiting for a physics
/// step after the physics step's callbacks; those waiting a frame or seconds after every update, then
/// fires due calls.
class Scheduler final : public SceneSystem {
public:
    explicit Scheduler(Scene& scene) : SceneSystem(scene) {}
    ~Scheduler() override;
    int order() const override { return 1000; }

    RoutineId start(Behaviour& owner, Routine routine);
    void stop(RoutineId id);
    void stopAll(const Behaviour& owner);
    void addInvoke(Behaviour& owner, const std::string& method, float delay, float period);
    void cancelInvoke(const Behaviour& owner, const std::string* method);
    bool isInvoking(const Behaviour& owner, const std::string& method) const;
    /// Routines alive (for tests and the dump).
    size_t routineCount() const { return m_routines.size(); }

    void fixedStep() override;
    void afterUpdate() override;

private:
    struct Entry {
        RoutineId id;
        Handle<Behaviour> owner;
        Routine::Handle handle;
        long frame = 0;     // frame in which it last suspended
        long fixedStep = 0; // physics step in which it last suspended
        float due = 0.0f;   // for seconds waits
    };
    struct Call {
        Handle<Behaviour> owner;
        std::string method;
        float due = 0.0f;
        float period = 0.0f;
    };
    struct Running {
        unsigned long long id;
        bool cancelled;
    };
    bool resume(size_t index);
    void note(Entry& e);
    void sweep();
    void cancel(Entry& e);
    Entry* find(unsigned long long id);

    std::vector<Entry> m_routines;
    std::vector<Call> m_calls;
    /// Routines being resumed now, innermost last (a routine may start another, which runs at once).
    std::vector<Running> m_running;
    long m_fixedSteps = 0;
};

} // namespace engine
