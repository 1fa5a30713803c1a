#include "engine/platform/Application.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <string>

#ifndef GW_VERSION
#error "GW_VERSION must be defined by the build (the CMake project version)"
#endif

namespace engine {
namespace {

bool g_quitRequested = false;
bool g_headless = false;

// Only `a` is folded, so `b` must already be lower case. The folding covers ASCII letters and
// ignores the locale.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// Why the address may not go to the platform, or empty when it may. Only plain web addresses are let
// through: the platform's opener would happily run file:, intent: or custom-scheme handlers.
std::string refusal(std::string_view url) {
    // Runs before any parsing; it is also why an accepted address can be logged later without
    // escaping.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return "it has spaces, control or non-ASCII characters";
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return "it has no scheme";
    const std::string_view scheme = url.substr(0, colon);
    if (!equalsNoCase(scheme, "http") && !equalsNoCase(scheme, "https"))
        return "only http and https addresses are opened";
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return "it has no host";
    rest.remove_prefix(2);
    // Narrows down to the host: "u@h:80/a" gives "u@h:80", then "h:80", then "h". Only emptiness
    // is tested, so a bracketed IPv6 host, cut to "[" here, still passes.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    const std::string_view host = authority.substr(0, authority.find(':'));
    if (host.empty()) return "it has no host";
    return {};
}

// Keeps a log line one line, whatever the caller passed.
std::string printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A newline (0x0a) becomes the four characters \x0a. Bytes from 0x80 up pass unchanged,
        // which keeps UTF-8 text readable.
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string_view Application::version() {
    return GW_VERSION;
}
std::string_view Application::identifier() {
    return "com.vantrelgames.gatewalker";
}

void Application::quit() {
#ifdef __EMSCRIPTEN__
    // A page cannot close its tab: quitting would only freeze the last frame. The player leaves the page.
    Log::info("Quit ignored: the game runs in a page");
#else
    g_quitRequested = true;
#endif
}
bool Application::canQuit() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}
bool Application::quitRequested() {
    return g_quitRequested;
}
void Application::resetQuit() {
    g_quitRequested = false;
}

void Application::setHeadless(bool headless) {
    g_headless = headless;
}
bool Application::headless() {
    return g_headless;
}

bool Application::openURL(std::string_view url) {
    const std::string why = refusal(url);
    if (!why.empty()) {
        Log::warning("Not opening URL " + printable(url) + ": " + why);
        return false;
    }
    // A string_view need not end in a null character, and SDL takes a C string.
    const std::string address(url);
    Log::info("Opening URL: " + address);
    if (g_headless) return true;
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::warning("Could not open URL " + address + ": " + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace engine
