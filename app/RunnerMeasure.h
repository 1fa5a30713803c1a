#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

/// The runner's measuring mode (--measure): each frame waits for the GPU to finish, and its times are kept:
/// wall time from the frame's start until its image is done, CPU time of the main thread, and CPU time of
/// the whole process (the software rasteriser's threads included).
class FrameMeter {
public:
    /// Room for this many frames up front (-1: unknown).
    explicit FrameMeter(long expectedFrames);

    void beginFrame();
    /// Waits for the GPU, then records the frame.
    void endFrame();

    /// Figures of the last frame and of every frame so far: {"frames", "last": {"frameMs", "cpuMs",
    /// "processCpuMs"}, "frameMs": {"mean", "median", "p95", "max"}, "cpuMs": {"mean"}, "processCpuMs": {"mean"}}.
    nlohmann::json json() const;
    /// One line for people: "measured N frames: frame M ms mean (median, p95, max), CPU C ms (process P ms)".
    std::string summary() const;

private:
    struct Sample {
        double frameMs, cpuMs, processCpuMs;
    };
    std::vector<Sample> m_samples;
    std::chrono::steady_clock::time_point m_start;
    double m_threadCpuStart = 0.0, m_processCpuStart = 0.0;
};

} // namespace app
