/*
 * Turns the command line into a RunnerOptions, one flag at a time from left to right. Numeric
 * values go through parseNumber() and then, where one applies, a range check. The first bad flag
 * ends the parse with nullopt and a message in error; a flag given twice keeps its last value.
 * Paths are only copied here, and GameSession::setUp() finds out whether they can be used.
 */
#include "app/RunnerOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace app {
namespace {

// Accepts the text only if all of it is one number that fits T. On failure out may already have
// been written, so callers must not use it.
template <class T>
bool parseNumber(std::string_view text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        try {
            size_t used = 0;
            out = static_cast<T>(std::stod(std::string(text), &used));
            // stod stops at the first character it cannot use: "1.5x" gives used = 3 of 4 and
            // fails. It also reads "inf" and "nan", which isfinite() turns down.
            return used == text.size() && std::isfinite(out);
        } catch (...) {
            return false;
        }
    } else {
        // from_chars skips no spaces, takes no plus sign, and takes a minus only for signed types,
        // so a seed of "-1" fails.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && p == text.data() + text.size();
    }
}

} // namespace

std::optional<RunnerOptions> parseOptions(int argc, char** argv, std::string& error) {
    RunnerOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        // Takes the next argument whatever it looks like, and moves i past it so that the loop
        // does not read it as a flag.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--measure") {
            o.measure = true;
        } else if (flag == "--verbose") {
            o.verbose = true;
        } else if (flag == "--bot") {
            o.bot = true;
        } else if (flag == "--check") {
            o.check = true;
        } else if (flag == "--size") {
            if (!value(v)) return std::nullopt;
            size_t x = v.find('x');
            // For "1280x720" x is 4, which leaves "1280" and "720". In "1280x720x2" the height
            // text is "720x2" and fails.
            if (x == std::string_view::npos || !parseNumber(v.substr(0, x), o.width) ||
                !parseNumber(v.substr(x + 1), o.height) || o.width <= 0 || o.height <= 0 || o.width > 16384 ||
                o.height > 16384) {
                error = "--size expects WIDTHxHEIGHT, e.g. 1280x720";
                return std::nullopt;
            }
        } else if (flag == "--scene") {
            if (!value(v)) return std::nullopt;
            o.scene = v;
        } else if (flag == "--frames") {
            if (!value(v)) return std::nullopt;
            // Zero passes and ends the run before its first frame. A negative count is refused
            // because the runner takes one to mean no limit.
            if (!parseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames expects a whole number of frames";
                return std::nullopt;
            }
        } else if (flag == "--dt") {
            if (!value(v)) return std::nullopt;
            float dt = 0;
            if (!parseNumber(v, dt) || dt <= 0) {
                error = "--dt expects a positive number of seconds";
                return std::nullopt;
            }
            // Once set, the runner passes this step to every frame in place of the measured time.
            o.dt = dt;
        } else if (flag == "--density") {
            if (!value(v)) return std::nullopt;
            float density = 0;
            if (!parseNumber(v, density) || density < 0.5f || density > 8.0f) {
                error = "--density expects device pixels per CSS pixel, 0.5 to 8, e.g. 3";
                return std::nullopt;
            }
            o.density = density;
        } else if (flag == "--msaa") {
            if (!value(v)) return std::nullopt;
            int samples = 0;
            if (!parseNumber(v, samples) || samples < 0 || samples > 16) {
                error = "--msaa expects samples per pixel from 0 (the device's default) to 16";
                return std::nullopt;
            }
            // Zero is still a choice: the runner applies it, whereas without the flag it leaves
            // anti-aliasing alone.
            o.msaa = samples;
        } else if (flag == "--seed") {
            if (!value(v)) return std::nullopt;
            std::uint64_t seed = 0;
            if (!parseNumber(v, seed)) {
                error = "--seed expects a whole number";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (flag == "--script" || flag == "--dump" || flag == "--log" || flag == "--settings-dir" ||
                   flag == "--assets" || flag == "--bot-script") {
            if (!value(v)) return std::nullopt;
            // The last branch catches whatever is left, so a flag added to the condition above
            // also needs its own branch here, or its value lands in assets.
            std::string& slot = flag == "--script"         ? o.script
                                : flag == "--bot-script"   ? o.botScript
                                : flag == "--dump"         ? o.dump
                                : flag == "--log"          ? o.log
                                : flag == "--settings-dir" ? o.settingsDir
                                                           : o.assets;
            slot = v;
        } else {
            error = "unknown flag '" + std::string(flag) + "'";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace app
