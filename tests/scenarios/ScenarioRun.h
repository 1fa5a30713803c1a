#pragma once
// Runs the game binary as acceptance scenarios do and reads what it leaves: exit status, dump, settings.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace scenario {

namespace fs = std::filesystem;

inline std::string source(const std::string& rel) {
    return std::string(GW_SOURCE_DIR) + "/" + rel;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<nlohmann::json> readDump(const fs::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

/// The dumped object at `path`, or null.
inline const nlohmann::json* object(const nlohmann::json& line, const std::string& path) {
    for (const auto& o : line["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

/// A component of the object at `path`, or an empty object when either is missing (checks then fail
/// with the name in the message).
inline nlohmann::json component(const nlohmann::json& line, const std::string& path,
                                const std::string& type) {
    const nlohmann::json* o = object(line, path);
    if (!o) {
        ADD_FAILURE() << "no object '" << path << "' in the dump of frame " << line["frame"];
        return nlohmann::json::object();
    }
    if (!(*o)["components"].contains(type)) {
        ADD_FAILURE() << "no " << type << " on '" << path << "'";
        return nlohmann::json::object();
    }
    return (*o)["components"][type];
}

/// Exit status of the game run with `args`; its stderr goes to `errFile`.
inline int runGame(const std::string& args, const fs::path& errFile) {
    const std::string cmd =
        std::string(GW_GAME_BINARY) + " " + args + " 2>" + errFile.string() + " >/dev/null";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Script actions, as the runner's scripts spell them.

/// Sets a component's field at `frame`.
inline nlohmann::json setAt(int frame, const std::string& object, const std::string& component,
                            const std::string& field, nlohmann::json value) {
    return {{"frame", frame},         {"do", "set"},    {"object", object},
            {"component", component}, {"field", field}, {"value", std::move(value)}};
}
/// Calls a component's method at `frame`.
inline nlohmann::json callAt(int frame, const std::string& object, const std::string& component,
                             const std::string& method, nlohmann::json args = nlohmann::json::array()) {
    return {{"frame", frame},         {"do", "call"},     {"object", object},
            {"component", component}, {"method", method}, {"args", std::move(args)}};
}
/// Presses (`down`) or releases a key at `frame`.
inline nlohmann::json keyAt(int frame, const std::string& key, bool down) {
    return {{"frame", frame}, {"do", "key"}, {"key", key}, {"state", down ? "down" : "up"}};
}

} // namespace scenario
