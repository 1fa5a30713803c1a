// Cost of one physics fixed step (sync, Bullet step, write-back, callbacks) as the number of cubes grows:
// cubes resting (asleep) on the floor of a walled room, cubes kept moving, and a character controller
// walking among resting cubes. Compare the per-cube figures side by side within one run.
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

constexpr float kRoom = 70.0f; // square room, m
constexpr int kGrid = 32;      // cubes on a grid of kGrid x kGrid, 2 m apart
constexpr float kSpacing = 2.0f;

struct Room {
    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
    std::vector<RigidBody*> cubes;
    CharacterController* walker = nullptr;
};

void addBox(Scene& s, Vector3 at, Vector3 size) {
    GameObject& o = s.createObject("Wall");
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>()->size = size;
}

Room makeRoom(int cubes, bool withWalker, bool swept = false) {
    registerPhysicsTypes();
    Room r;
    r.scene = &SceneManager::instance().createScene("Bench");
    Scene& s = *r.scene;
    addBox(s, {0, -0.5f, 0}, {kRoom, 1, kRoom});
    for (int side = 0; side < 4; ++side) {
        const float d = kRoom * 0.5f;
        const Vector3 at = side < 2 ? Vector3(side ? d : -d, 2, 0) : Vector3(0, 2, side == 3 ? d : -d);
        addBox(s, at, side < 2 ? Vector3(1, 4, kRoom) : Vector3(kRoom, 4, 1));
    }
    const float origin = -0.5f * kSpacing * (kGrid - 1);
    for (int i = 0; i < cubes; ++i) {
        GameObject& o = s.createObject("Cube");
        o.transform().setPosition({origin + kSpacing * (i % kGrid), 0.5f, origin + kSpacing * (i / kGrid)});
        o.addComponent<BoxCollider>();
        r.cubes.push_back(o.addComponent<RigidBody>());
        if (swept) r.cubes.back()->collisionDetectionMode = CollisionDetectionMode::Continuous;
    }
    if (withWalker) {
        GameObject& p = s.createObject("Player");
        p.transform().setPosition({origin + 1.0f, 1.08f, origin + 1.0f});
        r.walker = p.addComponent<CharacterController>();
    }
    r.world = &s.system<PhysicsWorld>();
    return r;
}

void step(Room& r) {
    Time::beginFixedStep();
    r.world->fixedStep();
    Time::endFixedStep();
}

void settle(Room& r) {
    for (int i = 0; i < 200; ++i)
        step(r);
}

void finish(benchmark::State& state, int cubes) {
    state.counters["cubes"] = cubes;
    state.counters["per_cube"] = benchmark::Counter(cubes, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    SceneManager::instance().unloadAll();
}

void BM_StepRestingCubes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Room r = makeRoom(n, false);
    settle(r);
    for (auto _ : state)
        step(r);
    finish(state, n);
}

// A twentieth of the cubes get a hop each step, so every cube is in motion most of the time.
void hop(Room& r, int n, long tick) {
    for (int i = static_cast<int>(tick % 20); i < n; i += 20) {
        const float a = 0.7f * static_cast<float>(i + tick);
        r.cubes[static_cast<std::size_t>(i)]->setVelocity({2.0f * std::cos(a), 3.0f, 2.0f * std::sin(a)});
    }
}

void BM_StepMovingCubes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Room r = makeRoom(n, false);
    settle(r);
    long tick = 0;
    for (auto _ : state) {
        hop(r, n, tick++);
        step(r);
    }
    finish(state, n);
}

// The same with swept cubes, as the game's are, and one of them kept flying at 15 m/s spinning at
// 15 rad/s, as a portal shot knocks one: the world steps in parts the whole time.
void BM_StepMovingSweptCubesOneFast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Room r = makeRoom(n, false, true);
    settle(r);
    long tick = 0;
    RigidBody& fast = *r.cubes.front();
    for (auto _ : state) {
        hop(r, n, tick);
        if (tick++ % 25 == 0) {
            fast.transform().setPosition({0, 3, 0});
            fast.setVelocity({15.0f, 0, 0});
            fast.setAngularVelocity({0, 15.0f, 0});
        }
        step(r);
    }
    finish(state, n);
}

void BM_StepControllerAmongCubes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Room r = makeRoom(n, true);
    settle(r);
    long tick = 0;
    for (auto _ : state) {
        // Walks a wide circle through the grid, pressing against cubes on the way.
        const float a = 0.01f * static_cast<float>(tick++);
        Time::beginFixedStep();
        r.walker->move(Vector3(5.0f * std::cos(a), -10.0f, 5.0f * std::sin(a)) * Time::fixedDeltaTime());
        r.world->fixedStep();
        Time::endFixedStep();
    }
    finish(state, n);
}

} // namespace

BENCHMARK(BM_StepRestingCubes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepMovingCubes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepMovingSweptCubesOneFast)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepControllerAmongCubes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
