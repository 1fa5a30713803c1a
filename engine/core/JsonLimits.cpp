/*
 * Reads data files and parses JSON under fixed bounds, reporting failure through a bool and an
 * error text. The two functions are separate steps: readDataFile caps the bytes while reading, and
 * parseJsonLimited checks size, then nesting, before the parser builds anything.
 */
#include "engine/core/JsonLimits.h"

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
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Stops at the first bracket past the limit: with limit 2, "[[[" returns 3. Stray
            // closing brackets can take depth below zero, but the parser rejects such text.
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
    // With exceptions turned off, bad input yields a discarded value, which is replaced by null so
    // that callers never hold it.
    out = nlohmann::json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        out = nullptr;
        error = "not valid JSON";
        return false;
    }
    return true;
}

bool readDataFile(const std::string& path, std::string& text, std::string& error, std::size_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO. The type is then checked on
    // the open descriptor, so the check concerns the very file being read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ENOENT ? "not found" : std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) ok = false, error = "not a regular file";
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
            // Counting what was actually read bounds a file that grows meanwhile; text exceeds the
            // limit by at most one buffer before the loop ends.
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
