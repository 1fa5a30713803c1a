#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/TypeInfo.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace engine::ui {

/// A call that a button, toggle or slider makes when it fires: a reflected operation of a component on an
/// object, by name. In scene files:
///   {"target": {"ref": "GameCanvas"}, "component": "GameCanvas", "method": "ShootPortal", "argument": 1}
/// An operation that takes no argument is called without one; one that takes one argument gets
/// `argument` (an integer, converted as script arguments are), or the control's new value when
/// `sendValue` is set (a toggle's bool, a slider's float). An empty `component` means the first
/// component of the target that has the operation.
struct UiCall {
    GW_REFLECT(UiCall);
    Handle<GameObject> target;
    std::string component;
    std::string method;
    int argument = 0;
    bool sendValue = false;

    /// Makes the call. `value` is what a change passes with sendValue (null for a click). Returns false
    /// and logs one error line naming `owner` (the control, "Button 'Play'") when the call cannot be made.
    bool invoke(const nlohmann::json& value, const std::string& owner) const;
    /// Why the call could never be made (no operation of that name on the target), or nothing.
    std::optional<std::string> problem() const;
};

/// Fires every call of a list in order; the calls that fail are logged and skipped.
void invokeAll(const std::vector<UiCall>& calls, const nlohmann::json& value, const std::string& owner);

} // namespace engine::ui
