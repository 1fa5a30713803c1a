#pragma once
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

/// Level-building faults a mechanism meets (an unassigned part, source or clip, a tagged object without
/// its component): one log line naming the object, once per object for the mechanism that keeps it, so
/// that a broken scene is reported without flooding the log and without a crash.
class FaultLog {
public:
    /// Logs "<path>: <what>" unless this log has already reported `object`.
    void report(const engine::GameObject& object, std::string_view what);
    /// Reports, in one line, the fields whose flag is false: "<path>: Door: door, audiosource not assigned".
    /// Returns true when every field is assigned.
    bool requireAssigned(const engine::GameObject& object, std::string_view type,
                         std::initializer_list<std::pair<const char*, bool>> fields);
    /// Reports an object carrying `tag` without the component `type` that the tag promises.
    void reportMissingComponent(const engine::GameObject& object, std::string_view tag,
                                std::string_view type);

private:
    std::vector<int> m_reported; ///< Instance ids already reported.
};

} // namespace game
