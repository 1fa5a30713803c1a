#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace app {

/// The game binary's flags (see the README's scenario runner section).
struct RunnerOptions {
    bool headless = false;
    /// Measuring mode: every frame waits for the GPU and its times go to the dump and a summary line.
    bool measure = false;
    /// Debug lines (saves, loads, set-up traces) are echoed too.
    bool verbose = false;
    /// --msaa: anti-aliasing samples (0 the engine's choice for the device, 1 none).
    std::optional<int> msaa;
    int width = 1280;
    int height = 720;
    std::string scene = "LoadingScene";
    long frames = -1;        ///< quit after this many frames; -1 runs until quit
    std::optional<float> dt; ///< fixed frame time in seconds; none uses the real clock
    std::optional<std::uint64_t> seed;
    /// Device pixels per density-independent pixel; none takes the window's.
    std::optional<float> density;
    /// The seeded random player plays (with --seed's seed, 1 without one); its checks run every frame.
    bool bot = false;
    /// The random player's checks run every frame, whoever plays.
    bool check = false;
    /// Where the random player's actions are kept as a script, to replay a run.
    std::string botScript;
    std::string script, dump, log, settingsDir, assets;
};

/// Parses argv; on a bad flag returns nullopt and a one-line reason.
std::optional<RunnerOptions> parseOptions(int argc, char** argv, std::string& error);

} // namespace app
