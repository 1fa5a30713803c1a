#include "engine/core/JsonLimits.h"

namespace engine {
namespace {

// Deepest bracket nesting of the text, counted outside strings; stops counting past `limit`. The parser
// itself is iterative, but copying, comparing and printing a parsed value recurse, so the limit holds
// before anything is built.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

bool parseJsonLimited(std::string_view text, nlohmann::json& out, std::string& error, std::size_t maxBytes,
                      int maxDepth) {
    if (text.size() > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    if (nestingDepth(text, maxDepth) > maxDepth) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return false;
    }
    out = nlohmann::json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        out = nullptr;
        error = "not valid JSON";
        return false;
    }
    return true;
}

} // namespace engine
