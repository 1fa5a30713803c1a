// What a level costs to open and to draw. BM_LevelOpen times, for each level, building the scene from its
// file (templates, materials, textures, sounds and models read cold, as on the first visit from the
// loading screen) and its first frame (set-up of every component, first uploads and draws, waited for
// until drawn), at 1280 x 720, in wall time and in process CPU. Counters report the draw calls and
// triangles of a frame of the start view, with the stored settings (shadows off) and with hard shadows.
// sound_decode_after_cpu_ms is the decode of the level's sounds that the first frame left for the next
// ones, sound_decode_frames how many frames share it and sound_decode_worst_frame_cpu_ms the largest share
// (main thread CPU). BM_ModelFiles reads every model file of the build, cold, in process CPU.
//
// BM_LevelFrame times a frame of each level's start view once settled, in process CPU (the software
// rasteriser's threads included; wall time on a shared machine varies far more), waited for until drawn.
// The variant's bits: 1 soft shadows (else none), 2 4x anti-aliasing (else none). Its counter
// fragments_per_pixel is the overdraw of that view: fragments drawn into colour targets (the interface and
// any portal views included) per screen pixel; shadow_maps_drawn the shadow maps drawn per frame (a still
// view keeps its map).
#include "app/Registration.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/HeadlessGlContext.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelFile.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kDt = 0.02f;

void setUp() {
    static const bool done = [] {
        app::registerAllTypes();
        Application::setHeadless(true);
        SettingsStore::configureInMemory();
        // GW_BENCH_ASSETS runs the same build on another assets folder, to compare two versions of the
        // levels' files side by side.
        const char* assets = std::getenv("GW_BENCH_ASSETS");
        if (!assets || !*assets) assets = GW_ASSET_DIR;
        AssetStore::setMainRoot(assets);
        Shader::setAssetsFolder(assets);
        ui::Screen::setFallbackSize(kWidth, kHeight);
        static std::unique_ptr<HeadlessGlContext> context;
        std::string error;
        context = HeadlessGlContext::create(kWidth, kHeight, &error);
        if (!context) {
            std::fprintf(stderr, "no headless GL context: %s\n", error.c_str());
            std::abort();
        }
        Graphics::attach(*context);
        return true;
    }();
    (void)done;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_LevelOpen(benchmark::State& state) {
    setUp();
    const std::string scene = "Level" + std::to_string(state.range(0)) + "Scene";
    SceneManager& scenes = SceneManager::instance();
    Runtime& runtime = Runtime::instance();
    double build = 0, first = 0, buildCpu = 0, firstCpu = 0, decodeCpu = 0, worstShare = 0;
    int shares = 0;
    for (auto _ : state) {
        scenes.unloadAll();
        AssetStore::main().clear();
        const double c0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::string error;
        if (!scenes.loadScene(scene, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = processCpuSeconds();
        runtime.frame(kDt);
        Graphics::finish();
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = processCpuSeconds();
        // What the first frame left of the sounds' decode, in the shares the next frames would take.
        for (bool more = true; more;) {
            const double s0 = threadCpuSeconds();
            more = AudioClip::decodePending(AudioSystem::kDecodeFramesPerFrame);
            worstShare = std::max(worstShare, threadCpuSeconds() - s0);
            ++shares;
        }
        const double c3 = processCpuSeconds();
        build += seconds(t1 - t0);
        first += seconds(t2 - t1);
        buildCpu += c1 - c0;
        firstCpu += c2 - c1;
        decodeCpu += c3 - c2;
        state.SetIterationTime(seconds(t2 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = build / n * 1e3;
    state.counters["first_frame_ms"] = first / n * 1e3;
    state.counters["build_cpu_ms"] = buildCpu / n * 1e3;
    state.counters["first_frame_cpu_ms"] = firstCpu / n * 1e3;
    state.counters["sound_decode_after_cpu_ms"] = decodeCpu / n * 1e3;
    state.counters["sound_decode_frames"] = shares / n;
    state.counters["sound_decode_worst_frame_cpu_ms"] = worstShare * 1e3;

    // The start view once settled, as stored (shadows off), then with hard shadows.
    runtime.runFrames(5, kDt);
    state.counters["draws"] = Graphics::lastFrame().drawCalls;
    state.counters["triangles"] = Graphics::lastFrame().triangles;
    if (GameObject* sun = scenes.activeScene()->find("DLight"))
        if (Light* light = sun->getComponent<Light>()) light->shadows = LightShadows::Hard;
    runtime.runFrames(2, kDt);
    state.counters["draws_shadows"] = Graphics::lastFrame().drawCalls;
    state.counters["triangles_shadows"] = Graphics::lastFrame().triangles;
    scenes.unloadAll();
}

/// The level's main camera: the first enabled one tagged "MainCamera".
Camera* mainCamera(Scene& scene) {
    for (GameObject* o : scene.findGameObjectsWithTag("MainCamera"))
        if (Camera* c = o->getComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

void BM_LevelFrame(benchmark::State& state) {
    setUp();
    const std::string scene = "Level" + std::to_string(state.range(0)) + "Scene";
    const bool soft = (state.range(1) & 1) != 0;
    const bool multisample = (state.range(1) & 2) != 0;
    SceneManager& scenes = SceneManager::instance();
    Runtime& runtime = Runtime::instance();
    scenes.unloadAll();
    std::string error;
    if (!scenes.loadScene(scene, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    runtime.runFrames(3, kDt);
    if (GameObject* sun = scenes.activeScene()->find("DLight"))
        if (Light* light = sun->getComponent<Light>())
            light->shadows = soft ? LightShadows::Soft : LightShadows::None;
    // 4x asked for outright: left to itself the engine draws without it on a software rasteriser.
    Graphics::setAntiAliasing(multisample ? 4 : 1);
    if (Camera* camera = mainCamera(*scenes.activeScene())) camera->allowMSAA = multisample;
    // Frames of the start view: the player stands still, so each frame draws the same.
    runtime.runFrames(5, kDt);
    Graphics::finish();
    int mapsDrawn = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        runtime.frame(kDt);
        Graphics::finish();
        state.SetIterationTime(processCpuSeconds() - start);
        mapsDrawn += Graphics::lastFrame().shadowMaps - Graphics::lastFrame().shadowMapsKept;
    }
    state.counters["shadow_maps_drawn"] =
        benchmark::Counter(static_cast<double>(mapsDrawn), benchmark::Counter::kAvgIterations);
    Graphics::setFragmentCounting(true);
    runtime.frame(kDt);
    Graphics::setFragmentCounting(false);
    const FrameStats counted = Graphics::lastFrame();
    state.counters["fragments_per_pixel"] =
        static_cast<double>(counted.shadedFragments) / (static_cast<double>(kWidth) * kHeight);
    Graphics::setAntiAliasing(0);
    state.SetLabel(std::string(soft ? "soft shadows" : "shadows off") +
                   (multisample ? ", anti-aliased" : ""));
    scenes.unloadAll();
}

/// Every model file the build wrote, read cold each time, as a level's open reads the ones it uses.
void BM_ModelFiles(benchmark::State& state) {
    setUp();
    const std::filesystem::path root = AssetStore::main().root();
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(root / "models"))
        if (e.path().extension() == ".glb") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        const double start = processCpuSeconds();
        for (const auto& file : files) {
            std::string error;
            auto mesh = loadModelFile(file, root, error);
            if (!mesh) {
                state.SkipWithError(error.c_str());
                return;
            }
            for (int s = 0; s < mesh->subMeshCount(); ++s)
                triangles += mesh->triangles(s).size() / 3;
        }
        state.SetIterationTime(processCpuSeconds() - start);
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}

BENCHMARK(BM_LevelFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 7, 1), {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ModelFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LevelOpen)->DenseRange(1, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
