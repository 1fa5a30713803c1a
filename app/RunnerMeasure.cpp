/*
 * Times frames on three clocks and turns the samples into figures for the dump and the run's
 * closing line. beginFrame() stores the start readings and endFrame() appends the differences to
 * m_samples, so the two must be called in pairs around a frame. json() works the figures out
 * afresh from all samples on each call, and summary() formats what json() returns.
 */
#include "app/RunnerMeasure.h"

#include "engine/render/Graphics.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace app {
namespace {

// Gives a CPU clock's reading in milliseconds: 2 s and 500,000,000 ns make 2500. Only the
// difference between two readings of the same clock is used.
double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

/// The q-quantile of sorted values (nearest rank).
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    // Adding 0.5 before the cut rounds to the nearest index: 20 values and q = 0.95 give 0.95 * 19
    // + 0.5 = 18.55, so index 18, the second largest. The median of four values is index 2, the
    // upper of the middle pair.
    const auto rank = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

} // namespace

FrameMeter::FrameMeter(long expectedFrames) {
    // A negative count cast to size_t would ask for an enormous reserve and throw.
    if (expectedFrames > 0) m_samples.reserve(static_cast<std::size_t>(expectedFrames));
}

void FrameMeter::beginFrame() {
    m_start = std::chrono::steady_clock::now();
    m_threadCpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    m_processCpuStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

void FrameMeter::endFrame() {
    // Without this the GPU (or the software rasteriser) may still be drawing when the next frame starts.
    engine::Graphics::finish();
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    m_samples.push_back({wall, cpuMs(CLOCK_THREAD_CPUTIME_ID) - m_threadCpuStart,
                         cpuMs(CLOCK_PROCESS_CPUTIME_ID) - m_processCpuStart});
}

nlohmann::json FrameMeter::json() const {
    nlohmann::json out = nlohmann::json::object();
    out["frames"] = m_samples.size();
    // Negative means not counted yet. This comes before the empty check because a run of one frame
    // counts its fragments but has no timed sample.
    if (m_fragmentsPerPixel >= 0.0) out["fragmentsPerPixel"] = m_fragmentsPerPixel;
    if (m_samples.empty()) return out;
    const Sample& last = m_samples.back();
    out["last"] = {{"frameMs", last.frameMs}, {"cpuMs", last.cpuMs}, {"processCpuMs", last.processCpuMs}};
    std::vector<double> frames;
    frames.reserve(m_samples.size());
    double frameSum = 0, cpuSum = 0, processSum = 0;
    for (const Sample& s : m_samples) {
        frames.push_back(s.frameMs);
        frameSum += s.frameMs;
        cpuSum += s.cpuMs;
        processSum += s.processCpuMs;
    }
    // Sorts the copy: m_samples must stay in frame order for back() to be the last frame.
    std::sort(frames.begin(), frames.end());
    const double n = static_cast<double>(m_samples.size());
    out["frameMs"] = {{"mean", frameSum / n},
                      {"median", quantile(frames, 0.5)},
                      {"p95", quantile(frames, 0.95)},
                      {"max", frames.back()}};
    out["cpuMs"] = {{"mean", cpuSum / n}};
    out["processCpuMs"] = {{"mean", processSum / n}};
    return out;
}

std::string FrameMeter::summary() const {
    const nlohmann::json j = json();
    // Without samples json() leaves out the keys read below, and looking up a missing key in a
    // const object is not allowed.
    if (m_samples.empty()) return "measured 0 frames";
    char text[256];
    std::snprintf(
        text, sizeof text,
        "measured %zu frames: frame %.2f ms mean (median %.2f, p95 %.2f, max %.2f), CPU %.2f ms (process "
        "%.2f ms)",
        m_samples.size(), j["frameMs"]["mean"].get<double>(), j["frameMs"]["median"].get<double>(),
        j["frameMs"]["p95"].get<double>(), j["frameMs"]["max"].get<double>(),
        j["cpuMs"]["mean"].get<double>(), j["processCpuMs"]["mean"].get<double>());
    std::string line = text;
    if (m_fragmentsPerPixel >= 0.0) {
        std::snprintf(text, sizeof text, ", %.2f fragments per pixel", m_fragmentsPerPixel);
        line += text;
    }
    return line;
}

} // namespace app
