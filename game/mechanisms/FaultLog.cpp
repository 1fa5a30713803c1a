/*
 * Writes setup faults to the error log, at most one per object for each log instance. The two
 * helpers only word the message; report does the filtering and puts the object's scene path in
 * front.
 */
#include "game/mechanisms/FaultLog.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <string>

namespace game {

void FaultLog::report(const engine::GameObject& object, std::string_view what) {
    const int id = object.instanceId();
    // The id alone decides, not the text: once an object has been reported, a different message
    // about it is dropped too.
    if (std::find(m_reported.begin(), m_reported.end(), id) != m_reported.end()) return;
    m_reported.push_back(id);
    std::string line = engine::Scene::pathOf(object);
    line += ": ";
    line += what;
    engine::Log::error(line);
}

bool FaultLog::requireAssigned(const engine::GameObject& object, std::string_view type,
                               std::initializer_list<std::pair<const char*, bool>> fields) {
    // Unset names are gathered into one message, such as "A, B not assigned", because report takes
    // only one per object.
    std::string missing;
    for (const auto& [name, assigned] : fields) {
        if (assigned) continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    if (missing.empty()) return true;
    report(object, std::string(type) + ": " + missing + " not assigned");
    return false;
}

void FaultLog::reportMissingComponent(const engine::GameObject& object, std::string_view tag,
                                      std::string_view type) {
    report(object, "tagged \"" + std::string(tag) + "\" but has no " + std::string(type));
}

} // namespace game
