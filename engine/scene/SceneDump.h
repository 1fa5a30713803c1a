#pragma once
// The scenario runner's view of the world as JSON.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace engine {

class Scene;
class Component;

/// Every object of `scene` in creation order: id, path, name, tag, layer, active, world position,
/// rotation (x y z w), local scale and components keyed by type name ("Type#2" for a second one).
nlohmann::json dumpObjects(const Scene& scene);
/// One component's reflected fields, plus "enabled".
nlohmann::json dumpComponent(const Component& component);
/// Every static state type marked for the dump ("VantrelGames": {...}).
nlohmann::json dumpStatics();

/// Adds a named section to every dump line (frame figures of the renderer, clips of the audio device).
void registerDumpSection(const std::string& name, std::function<nlohmann::json()> section);
/// All registered sections, by name.
nlohmann::json dumpSections();

} // namespace engine
