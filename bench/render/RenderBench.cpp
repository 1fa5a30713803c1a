// Frame cost of a lit room at 1280 x 720 on the headless renderer, and what shadows, post-processing and
// one extra view (a camera rendered on request into a texture and copied, as a portal does) add to it.
// The variants run side by side in each iteration, so the ratios hold on a noisy machine.
//
//   render_bench [--benchmark_...]          GW_BENCH_SHOT=room.png also writes the room's image.
#include "engine/platform/HeadlessGlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Primitives.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace engine;

struct Room {
    Scene* scene = nullptr;
    Camera* main = nullptr;
    Camera* view = nullptr;
    Light* light = nullptr;
    PostProcessVolume* volume = nullptr;
    std::shared_ptr<RenderTexture> scratch, shown;
};

GameObject& shape(Scene& s, Vector3 position, Vector3 scale, std::shared_ptr<Material> m,
                  const char* mesh = "cube") {
    GameObject& o = s.createObject("Shape");
    o.transform().setPosition(position);
    o.transform().setLocalScale(scale);
    o.addComponent<MeshFilter>()->mesh = primitives::builtin(mesh);
    o.addComponent<MeshRenderer>()->materials = {std::move(m)};
    return o;
}

Room buildRoom() {
    Room r;
    r.scene = &SceneManager::instance().createScene("Bench");
    Scene& s = *r.scene;
    AssetStore& store = AssetStore::main();
    auto walls = store.load<Material>("materials/WallsPlaceable.json");
    auto floor = store.load<Material>("materials/Floor.json");
    auto other = store.load<Material>("materials/Walls.json");
    auto glass = store.load<Material>("materials/Glass.json");
    shape(s, {0, -0.5f, 0}, {20, 1, 20}, floor);
    shape(s, {0, 2.5f, 10}, {20, 6, 1}, walls);
    shape(s, {0, 2.5f, -10}, {20, 6, 1}, walls);
    shape(s, {10, 2.5f, 0}, {1, 6, 20}, other);
    shape(s, {-10, 2.5f, 0}, {1, 6, 20}, other);
    for (int i = 0; i < 16; ++i) {
        const float x = -7.0f + static_cast<float>(i % 4) * 4.5f,
                    z = -6.0f + static_cast<float>(i / 4) * 4.0f;
        shape(s, {x, 0.5f + (i % 3) * 0.5f, z}, Vector3(1), i % 5 == 0 ? glass : walls,
              i % 2 ? "cube" : "sphere");
    }
    GameObject& sun = s.createObject("DLight");
    sun.transform().setEulerAngles({50, -30, 0});
    r.light = sun.addComponent<Light>();
    r.light->shadows = LightShadows::Hard;

    GameObject& cam = s.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 1.7f, -8});
    cam.transform().setEulerAngles({10, 15, 0});
    r.main = cam.addComponent<Camera>();
    r.main->nearClipPlane = 0.01f;

    GameObject& viewObject = s.createObject("View");
    viewObject.transform().setPosition({5, 1.7f, 8});
    viewObject.transform().setEulerAngles({5, 200, 0});
    r.view = viewObject.addComponent<Camera>();
    r.view->setEnabled(false);
    r.scratch = std::make_shared<RenderTexture>(800, 600, 24);
    r.shown = std::make_shared<RenderTexture>(800, 600, 24);
    r.view->targetTexture = r.scratch;

    r.volume = s.createObject("PostProcessing").addComponent<PostProcessVolume>();
    return r;
}

// One frame: the optional extra view, then the screen cameras; waits for the GPU by reading a pixel.
double frameSeconds(Room& room, bool shadows, bool post, bool extraView) {
    room.light->shadows = shadows ? LightShadows::Hard : LightShadows::None;
    room.volume->setEnabled(post);
    const auto start = std::chrono::steady_clock::now();
    RenderSystem& system = room.scene->system<RenderSystem>();
    if (extraView) {
        room.view->render();
        Graphics::copyTexture(*room.scratch, *room.shown);
    }
    system.render();
    benchmark::DoNotOptimize(Graphics::readPixels(nullptr, 0, 0, 1, 1));
    system.endFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RoomFrame(benchmark::State& state) {
    std::string error;
    auto context = HeadlessGlContext::create(1280, 720, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    Graphics::attach(*context);
    const char* assets = std::getenv("GW_ASSETS");
    Shader::setAssetsFolder(assets ? assets : GW_ASSET_DIR);
    AssetStore::setMainRoot(assets ? assets : GW_ASSET_DIR);
    registerRenderTypes();
    Room room = buildRoom();
    for (int i = 0; i < 3; ++i)
        frameSeconds(room, true, true, true); // shaders compiled, lists grown

    if (const char* shot = std::getenv("GW_BENCH_SHOT")) {
        frameSeconds(room, true, true, false);
        Graphics::saveScreenshot(shot);
    }

    // Each iteration runs the four variants, starting from a different one each time so that no variant
    // always pays for following another.
    // The fastest frame of each variant: the machine is shared, and the minimum is what is least disturbed.
    double seconds[4] = {1e9, 1e9, 1e9, 1e9};
    int iteration = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            const int v = (iteration + k) % 4;
            seconds[v] = std::min(seconds[v], frameSeconds(room, v == 1, v == 2, v == 3));
        }
        ++iteration;
    }
    const double plain = seconds[0];
    const FrameStats stats = Graphics::lastFrame();
    state.counters["plain_ms"] = plain * 1000.0;
    state.counters["shadows_ratio"] = seconds[1] / plain;
    state.counters["post_ratio"] = seconds[2] / plain;
    state.counters["extra_view_ratio"] = seconds[3] / plain;
    state.counters["draws"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    SceneManager::instance().unloadAll();
    Graphics::detach();
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

BENCHMARK_MAIN();
