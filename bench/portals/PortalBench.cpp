// Cost of a frame at 1280 x 720 in a lit room with a portal pair in view: the pair not live, live with one
// recursion step, and live with three. BM_PortalFrame times each alone; BM_PortalRatios runs the three side
// by side, block after block, and reports each live figure over the idle one.
#include "engine/physics/PhysicsTypes.h"
#include "engine/platform/HeadlessGlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/portals/PortalManager.h"
#include "game/portals/PortalTypes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

/// How the pair runs in a measured frame: not live, or live with this many recursion steps.
enum Mode { kIdle = 0, kSteps1 = 1, kSteps3 = 3 };

struct Room {
    game::PortalManager* a = nullptr;
    game::PortalManager* b = nullptr;
};

HeadlessGlContext& context() {
    static std::unique_ptr<HeadlessGlContext> c = [] {
        std::string error;
        auto made = HeadlessGlContext::create(kWidth, kHeight, &error);
        if (!made) {
            std::fprintf(stderr, "no headless GL context: %s\n", error.c_str());
            std::abort();
        }
        Graphics::attach(*made);
        return made;
    }();
    return *c;
}

void addBox(Scene& s, const char* name, Vector3 at, Vector3 size, const std::shared_ptr<Material>& material) {
    GameObject& o = s.createObject(name);
    o.transform().setPosition(at);
    o.transform().setLocalScale(size);
    o.addComponent<MeshFilter>()->mesh = primitives::cube();
    o.addComponent<MeshRenderer>()->materials = {material};
}

std::shared_ptr<Material> lit(Color c) {
    auto m = std::make_shared<Material>(Shader::find("Standard"), "Lit");
    m->setColor(c);
    return m;
}

/// A 12 x 12 room with a few crates; portal A on the far wall, portal B on the left wall, both in view.
Room makeRoom() {
    context().makeCurrent();
    registerRenderTypes();
    registerPhysicsTypes();
    game::registerPortalTypes();
    const std::string assets = GW_SOURCE_ASSETS;
    AssetStore::setMainRoot(assets);
    Shader::setAssetsFolder(assets);
    Scene& s = SceneManager::instance().createScene("Bench");

    addBox(s, "Floor", {0, -0.5f, 0}, {12, 1, 12}, lit({0.6f, 0.6f, 0.6f}));
    addBox(s, "Far wall", {0, 2, 6.1f}, {12, 5, 0.2f}, lit({0.8f, 0.8f, 0.9f}));
    addBox(s, "Near wall", {0, 2, -6.1f}, {12, 5, 0.2f}, lit({0.8f, 0.8f, 0.9f}));
    addBox(s, "Left wall", {-6.1f, 2, 0}, {0.2f, 5, 12}, lit({0.9f, 0.8f, 0.8f}));
    addBox(s, "Right wall", {6.1f, 2, 0}, {0.2f, 5, 12}, lit({0.8f, 0.9f, 0.8f}));
    for (int i = 0; i < 6; ++i)
        addBox(s, "Crate",
               {-3.0f + 1.3f * static_cast<float>(i), 0.5f, 1.0f + 0.7f * static_cast<float>(i % 3)},
               Vector3(1), lit({0.7f, 0.5f, 0.3f}));
    GameObject& sun = s.createObject("DLight");
    sun.transform().setRotation(math::lookRotation({0.3f, -1.0f, 0.5f}));
    Light* light = sun.addComponent<Light>();
    light->shadows = LightShadows::Hard;

    std::string error;
    GameObject* top = AssetStore::main().loadTemplate("templates/Portals.json", error);
    if (!top) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    GameObject& portals = instantiate(*top, s);
    GameObject& rootA = portals.transform().find("Portal1")->gameObject();
    GameObject& rootB = portals.transform().find("Portal2")->gameObject();
    rootA.transform().setWorldPose({1.5f, 1.7f, 5.9f}, math::identity());
    rootB.transform().setWorldPose({-5.9f, 1.7f, 1.0f}, math::euler({0, -90, 0}));
    Room room;
    room.a = rootA.transform().find("Portal1Surface")->gameObject().getComponent<game::PortalManager>();
    room.b = rootB.transform().find("Portal2Surface")->gameObject().getComponent<game::PortalManager>();
    for (game::PortalManager* pm : {room.a, room.b}) {
        pm->ViewSettings.Projection.Resolution = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        pm->tarnickputted = true;
    }

    GameObject& player = s.createObject("Player");
    player.setTag("Player");
    player.transform().setWorldPose({2.0f, 1.7f, -4.0f}, math::euler({5, -25, 0}));
    GameObject& eye = s.createObject("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setParent(&player.transform(), false);
    eye.addComponent<Camera>()->nearClipPlane = 0.01f;
    return room;
}

void setMode(Room& r, int mode) {
    for (game::PortalManager* pm : {r.a, r.b}) {
        pm->tarnickactive = mode != kIdle;
        if (mode != kIdle) pm->ViewSettings.Recursion.Steps = mode;
    }
}

/// One whole frame, waited for: the GPU has finished once a pixel of the screen has been read back.
void frame() {
    Runtime::instance().frame(0.02f);
    benchmark::DoNotOptimize(Graphics::readPixels(nullptr, 0, 0, 1, 1));
}

void BM_PortalFrame(benchmark::State& state) {
    Room r = makeRoom();
    setMode(r, static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["camera_renders"] = Graphics::lastFrame().cameraRenders;
    state.counters["texture_copies"] = Graphics::lastFrame().textureCopies;
    SceneManager::instance().unloadAll();
}

void BM_PortalRatios(benchmark::State& state) {
    Room r = makeRoom();
    for (int mode : {kSteps3, kSteps1, kIdle}) {
        setMode(r, mode);
        for (int i = 0; i < 10; ++i)
            frame();
    }
    using Clock = std::chrono::steady_clock;
    double seconds[4] = {0, 0, 0, 0};
    constexpr int kBlock = 5;
    for (auto _ : state) {
        for (int mode : {kIdle, kSteps1, kSteps3}) {
            setMode(r, mode);
            frame(); // the switch itself is not measured
            const auto start = Clock::now();
            for (int i = 0; i < kBlock; ++i)
                frame();
            seconds[mode] += std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    state.counters["steps1_over_idle"] = seconds[kSteps1] / seconds[kIdle];
    state.counters["steps3_over_idle"] = seconds[kSteps3] / seconds[kIdle];
    state.counters["idle_ms"] = 1000.0 * seconds[kIdle] / (static_cast<double>(state.iterations()) * kBlock);
    SceneManager::instance().unloadAll();
}

} // namespace

BENCHMARK(BM_PortalFrame)->Arg(kIdle)->Arg(kSteps1)->Arg(kSteps3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortalRatios)->Iterations(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
