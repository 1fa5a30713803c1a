#pragma once
// Parsing JSON that comes from files a player or designer can edit: bounded in size and nesting, so that
// no input makes the parse (or anything that walks the result later) run out of stack or memory.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Largest data file (scene, template, material, script, settings store) read, in bytes.
inline constexpr std::size_t kMaxDataFileBytes = 16u * 1024u * 1024u;
/// Deepest nesting of arrays and objects in one JSON text.
inline constexpr int kMaxJsonDepth = 512;

/// Parses `text` into `out`. False with `error` ("not valid JSON at line 3, column 14: syntax error ...",
/// "nested deeper than 512 levels", "larger than ... bytes") when the text is not JSON or passes a limit.
/// Never throws.
bool parseJsonLimited(std::string_view text, nlohmann::json& out, std::string& error,
                      std::size_t maxBytes = kMaxDataFileBytes, int maxDepth = kMaxJsonDepth);

/// Reads a whole data file into `text`. False with `error` ("not found", "not a regular file", "larger than
/// ... bytes", or the system's reason) when it cannot: only regular files are read, so a FIFO or a device
/// named by mistake never blocks or runs on.
bool readDataFile(const std::string& path, std::string& text, std::string& error,
                  std::size_t maxBytes = kMaxDataFileBytes);

} // namespace engine
