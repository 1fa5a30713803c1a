#pragma once
#include "engine/runtime/Routine.h"
#include "engine/scene/Component.h"

#include <string>

namespace engine {

/// Identifies one started routine, for stopRoutine.
struct RoutineId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
};

/// A component with timed routines and delayed or repeating calls by operation name. Routines and calls
/// belong to the component: they stop when it is destroyed or its object is deactivated (disabling the
/// component alone does not stop them).
class Behaviour : public Component {
public:
    /// Runs `routine` now up to its first wait; the scheduler resumes it after that.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    /// Calls the reflected operation `method` (no arguments) after `delaySeconds`.
    void invoke(const std::string& method, float delaySeconds);
    /// Calls `method` after `delaySeconds`, then every `periodSeconds`.
    void invokeRepeating(const std::string& method, float delaySeconds, float periodSeconds);
    void cancelInvoke();
    void cancelInvoke(const std::string& method);
    bool isInvoking(const std::string& method) const;

protected:
    void objectDeactivated() override;
};

} // namespace engine
