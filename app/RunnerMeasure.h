#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

/// The runner's measuring mode (--measure): each frame waits for the GPU to finish, and its times are kept:
/// wall time from the frame's start until its image is done, CPU time of the main thread, and CPU time of
/// the whole process (the software rasteriser's threads included). The last frame of a run of known length
/// is not timed: it is drawn counting fragments instead, for the overdraw figure.
class FrameMeter {
public:
    /// Room for this many frames up front (-1: unknown).
    explicit FrameMeter(long expectedFrames);

    void beginFrame();
    /// Waits for the GPU, then records the frame.
    void endFrame();

    /// The overdraw of the counted frame: fragments drawn into colour targets (screen, portal views,
    /// post-processing) per screen pixel.
    void setFragmentsPerPixel(double value) { m_fragmentsPerPixel = value; }

    /// Figures of the last frame and of every frame so far: {"frames", "last": {"frameMs", "cpuMs",
    /// "processCpuMs"}, "frameMs": {"mean", "median", "p95", "max"}, "cpuMs": {"mean"}, "processCpuMs":
    /// {"mean"}}, and "fragmentsPerPixel" once counted.
    nlohmann::json json() const;
    /// One line for people: "measured N frames: frame M ms mean (median, p95, max), CPU C ms (process P ms)",
    /// then ", F fragments per pixel" once counted.
    std::string summary() const;

private:
    struct Sample {
        double frameMs, cpuMs, processCpuMs;
    };
    std::vector<Sample> m_samples;
    std::chrono::steady_clock::time_point m_start;
    double m_threadCpuStart = 0.0, m_processCpuStart = 0.0;
    double m_fragmentsPerPixel = -1.0;
};

} // namespace app
