#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// One action of a runner script, applied before the input phase of frame `frame` (frames count from 1;
/// 0 means before the first frame too).
struct ScriptAction {
    long frame = 0;
    std::string kind; ///< key, pointer, mouse, pad, call, set, dump, screenshot, quit
    nlohmann::json fields;
    size_t index = 0; ///< place in the script file, from 0
};

/// Reads and checks a script file (a JSON array of {"frame": F, "do": KIND, ...}); actions come back
/// sorted by frame, keeping file order within a frame. Nullopt and `error` when it is malformed.
std::optional<std::vector<ScriptAction>> loadScript(const std::string& path, std::string& error);
/// The same from the script's text; `path` names it in errors.
std::optional<std::vector<ScriptAction>> parseScript(std::string_view text, const std::string& path,
                                                     std::string& error);

/// What applying an action asks of the runner.
struct ActionOutcome {
    bool dump = false;
    bool quit = false;
    std::string screenshot; ///< path, when a screenshot was asked for
};

/// Applies an input, call or set action to the open scene; dump, screenshot and quit are reported back.
/// A name that does not exist gives nullopt and `error`.
std::optional<ActionOutcome> applyAction(const ScriptAction& action, std::string& error);

} // namespace app
