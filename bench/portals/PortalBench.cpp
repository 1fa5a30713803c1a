// Cost of a frame at 1280 x 720 in a lit room with a live portal pair, as a ratio over the same frame with
// the pair not live. BM_PortalRatios runs each case's two variants side by side, block after block, and
// reports live over idle in process CPU (the software rasteriser's threads included), with each case's
// overdraw with the pair live (fragments drawn into colour targets per screen pixel); BM_PortalFrame times
// one variant alone.
//
// Cases: both portals on screen (shadows off, then hard shadows); the pair live but both portals off
// screen, and seen from behind their wall; facing portals with three recursion steps.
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

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

/// Where the portals are and where the player looks from.
enum Case {
    kOnScreen = 0,        ///< both portals in view, shadows off
    kOnScreenShadows = 1, ///< the same with hard shadows
    kOffScreen = 2,       ///< the player looks away from both portals
    kOffScreenShadows = 3,
    kBehind = 4,       ///< the player stands outside the room's corner, behind both portals' walls
    kFacingSteps3 = 5, ///< portals on opposite walls, the player between them facing A; Steps 3
    kCaseCount = 6
};
const char* const kCaseNames[kCaseCount] = {
    "on_screen", "on_screen_shadows", "off_screen", "off_screen_shadows", "behind", "facing_steps3"};

struct Room {
    game::PortalManager* a = nullptr;
    game::PortalManager* b = nullptr;
    GameObject* rootA = nullptr;
    GameObject* rootB = nullptr;
    GameObject* player = nullptr;
    Light* light = nullptr;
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

/// A 12 x 12 room with a few crates and the game's portal pair.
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
    Room room;
    room.light = sun.addComponent<Light>();

    std::string error;
    GameObject* top = AssetStore::main().loadTemplate("templates/Portals.json", error);
    if (!top) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    GameObject& portals = instantiate(*top, s);
    room.rootA = &portals.transform().find("Portal1")->gameObject();
    room.rootB = &portals.transform().find("Portal2")->gameObject();
    room.a = room.rootA->transform().find("Portal1Surface")->gameObject().getComponent<game::PortalManager>();
    room.b = room.rootB->transform().find("Portal2Surface")->gameObject().getComponent<game::PortalManager>();
    for (game::PortalManager* pm : {room.a, room.b}) {
        // Views as sharp as the screen, whatever the template says.
        pm->ViewSettings.Projection.Resolution = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        pm->tarnickputted = true;
    }

    room.player = &s.createObject("Player");
    room.player->setTag("Player");
    GameObject& eye = s.createObject("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setParent(&room.player->transform(), false);
    eye.addComponent<Camera>()->nearClipPlane = 0.01f;
    return room;
}

void placeFor(Room& r, int c) {
    r.light->shadows =
        c == kOnScreenShadows || c == kOffScreenShadows ? LightShadows::Hard : LightShadows::None;
    const int steps = c == kFacingSteps3 ? 3 : 1;
    for (game::PortalManager* pm : {r.a, r.b})
        pm->ViewSettings.Recursion.Steps = steps;
    if (c == kFacingSteps3) {
        r.rootA->transform().setWorldPose({1.0f, 1.7f, 5.9f}, math::identity());
        r.rootB->transform().setWorldPose({-0.5f, 1.7f, -5.9f}, math::euler({0, 180, 0}));
        r.player->transform().setWorldPose({0.3f, 1.7f, 3.0f}, math::euler({3, 4, 0}));
        return;
    }
    // Portal A on the far wall, portal B on the left wall.
    r.rootA->transform().setWorldPose({1.5f, 1.7f, 5.9f}, math::identity());
    r.rootB->transform().setWorldPose({-5.9f, 1.7f, 1.0f}, math::euler({0, -90, 0}));
    switch (c) {
    case kOffScreen:
    case kOffScreenShadows:
        r.player->transform().setWorldPose({2.0f, 1.7f, 0.0f}, math::euler({5, 150, 0}));
        break;
    case kBehind:
        r.player->transform().setWorldPose({-9.0f, 1.7f, 9.0f}, math::euler({0, 135, 0}));
        break;
    default:
        r.player->transform().setWorldPose({2.0f, 1.7f, -4.0f}, math::euler({5, -25, 0}));
        break;
    }
}

void setLive(Room& r, bool live) {
    for (game::PortalManager* pm : {r.a, r.b})
        pm->tarnickactive = live;
}

/// One whole frame, waited for: the GPU has finished once a pixel of the screen has been read back.
void frame() {
    Runtime::instance().frame(0.02f);
    benchmark::DoNotOptimize(Graphics::readPixels(nullptr, 0, 0, 1, 1));
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Fragments per screen pixel of one frame.
double countedFrame() {
    Graphics::setFragmentCounting(true);
    frame();
    Graphics::setFragmentCounting(false);
    return static_cast<double>(Graphics::lastFrame().shadedFragments) /
           (static_cast<double>(kWidth) * kHeight);
}

void BM_PortalFrame(benchmark::State& state) {
    Room r = makeRoom();
    placeFor(r, static_cast<int>(state.range(0)));
    setLive(r, state.range(1) != 0);
    for (int i = 0; i < 20; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["camera_renders"] = Graphics::lastFrame().cameraRenders;
    state.counters["texture_copies"] = Graphics::lastFrame().textureCopies;
    state.counters["shadow_maps"] = Graphics::lastFrame().shadowMaps;
    state.SetLabel(std::string(kCaseNames[state.range(0)]) + (state.range(1) ? " live" : " idle"));
    SceneManager::instance().unloadAll();
}

void BM_PortalRatios(benchmark::State& state) {
    Room r = makeRoom();
    double idle[kCaseCount] = {}, live[kCaseCount] = {}, fragments[kCaseCount] = {};
    constexpr int kBlock = 5;
    for (int c = 0; c < kCaseCount; ++c) {
        placeFor(r, c);
        setLive(r, true);
        for (int i = 0; i < 10; ++i)
            frame();
        fragments[c] = countedFrame();
    }
    for (auto _ : state) {
        for (int c = 0; c < kCaseCount; ++c) {
            placeFor(r, c);
            for (bool on : {false, true}) {
                setLive(r, on);
                frame(); // the switch itself is not measured
                frame();
                const double start = processCpuSeconds();
                for (int i = 0; i < kBlock; ++i)
                    frame();
                (on ? live : idle)[c] += processCpuSeconds() - start;
            }
        }
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    for (int c = 0; c < kCaseCount; ++c) {
        state.counters[std::string(kCaseNames[c]) + "_ratio"] = live[c] / idle[c];
        state.counters[std::string(kCaseNames[c]) + "_idle_ms"] = 1000.0 * idle[c] / frames;
        state.counters[std::string(kCaseNames[c]) + "_fragments_per_pixel"] = fragments[c];
    }
    SceneManager::instance().unloadAll();
}

} // namespace

BENCHMARK(BM_PortalFrame)
    ->ArgsProduct({{kOnScreen, kOnScreenShadows, kOffScreen, kBehind, kFacingSteps3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortalRatios)->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
