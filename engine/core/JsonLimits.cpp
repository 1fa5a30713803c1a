#include "engine/core/JsonLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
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

// The library's document builder, noting where and why a parse stopped: a syntax error and a number too
// large for a double ("1e400") alike, without throwing.
struct SpotParser : nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    explicit SpotParser(nlohmann::json& result) : json_sax_dom_parser(result, false) {}
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& ex) {
        failed = true;
        position = at;
        what = ex.what();
        return json_sax_dom_parser::parse_error(at, token, ex);
    }
    bool failed = false;
    std::size_t position = 0;
    std::string what;
};

// "at line L, column C: what the parser found". `byte` counts the characters read, the one at fault
// included; lines and columns count from 1.
std::string jsonErrorSpot(std::string_view text, std::size_t byte, std::string_view what) {
    const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') ++line, lineStart = i + 1;
    std::string spot = "at line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    // The library's words, without its own id and position: "[json.exception.parse_error.101] parse error
    // at line 1, column 2: syntax error ..." or "[json.exception.out_of_range.406] number overflow ...".
    std::size_t start = what.find("] ");
    start = start == std::string_view::npos ? 0 : start + 2;
    if (what.substr(start).starts_with("parse error")) {
        const std::size_t colon = what.find(": ", start);
        start = colon == std::string_view::npos ? what.size() : colon + 2;
    }
    if (start < what.size()) spot += ": " + std::string(what.substr(start));
    return spot;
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
    out = nullptr;
    SpotParser parser(out);
    if (!nlohmann::json::sax_parse(text, &parser) || parser.failed) {
        out = nullptr;
        error = "not valid JSON " + jsonErrorSpot(text, parser.position, parser.what);
        return false;
    }
    return true;
}

bool readDataFile(const std::string& path, std::string& text, std::string& error, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ENOENT ? "not found" : std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        ok = false, error = "not a regular file";
    text.clear();
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > maxBytes) {
                error = "larger than " + std::to_string(maxBytes) + " bytes";
                ok = false;
            }
        }
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

} // namespace engine
