// A long headless run holds its memory steady: the runner, driven in-process, is watched by a count of
// the bytes every malloc in the process (the GL driver's included) holds.
#include "ScratchDir.h"
#include "app/Runner.h"
#include "app/RunnerOptions.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The driver allocates through the C allocator, below operator new; glibc's own entry points stay
// reachable under these names.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

#if !defined(__SANITIZE_ADDRESS__)
void* counted(void* p) {
    if (!p) return p;
    const auto now = g_live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                     static_cast<std::int64_t>(malloc_usable_size(p));
    auto peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void uncount(void* p) {
    if (p) g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}
#endif

} // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}
void* calloc(std::size_t n, std::size_t size) {
    return counted(__libc_calloc(n, size));
}
void* realloc(void* p, std::size_t size) {
    uncount(p);
    void* q = __libc_realloc(p, size);
    if (!q && size) counted(p); // the old block stays
    return counted(q);
}
void free(void* p) {
    uncount(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12; // ENOMEM
    *out = counted(p);
    return 0;
}
}
#endif

namespace {

namespace fs = std::filesystem;

/// Most bytes held at once during a headless run of `frames` frames, over what was held before it.
std::int64_t peakGrowth(const std::string& scene, long frames) {
    app::RunnerOptions o;
    o.headless = true;
    o.width = 320;
    o.height = 180;
    o.scene = std::string(GW_SOURCE_DIR) + "/" + scene;
    o.frames = frames;
    o.dt = 0.02f;
    // Each frame waits until it is drawn: a software rasteriser running frames ahead holds
    // however many it queued, which depends on the machine's load, not on what the game keeps.
    o.measure = true;
    o.assets = GW_BUILD_ASSET_DIR;
    o.settingsDir = testing_support::scratchPath("runner_memory").string();
    const std::int64_t before = g_live.load();
    g_peak.store(before);
    EXPECT_EQ(app::runGame(o), app::kExitOk) << scene;
    return g_peak.load() - before;
}

TEST(RunnerMemoryTest, WarmFramesHoldNoMoreMemoryThanTheFirstOnes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    // A first run loads what stays loaded (shaders, fonts); the driver's caches fill over the first
    // hundred frames or so, so the short run is already past them.
    peakGrowth("tests/scenes/WalkRoom.json", 5);
    const std::int64_t shortRun = peakGrowth("tests/scenes/WalkRoom.json", 100);
    const std::int64_t longRun = peakGrowth("tests/scenes/WalkRoom.json", 300);
    ASSERT_GT(shortRun, 0) << "the allocator is not being counted";
    // Two hundred more frames may not hold more: a few megabytes of slack for caches that fill late,
    // where a frame's drawing kept until the process ends adds hundreds of kilobytes a frame.
    EXPECT_LT(longRun - shortRun, std::int64_t{8} << 20)
        << "short run peak " << shortRun << " bytes, long run peak " << longRun << " bytes";
}

} // namespace
