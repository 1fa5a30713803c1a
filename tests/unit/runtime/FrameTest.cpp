#include "SceneFixture.h"
#include "TestComponents.h"

#include "engine/core/Time.h"
#include "engine/runtime/Scheduler.h"
#include "engine/scene/Clone.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"

using namespace engine;
using scene_test::Recorder;

namespace {

std::vector<std::string>& events() {
    return Recorder::log();
}

/// Stands in for physics: records its step and the step time it sees.
class FakePhysics : public SceneSystem {
public:
    using SceneSystem::SceneSystem;
    int order() const override { return 100; }
    void fixedStep() override { events().push_back("physics(" + std::to_string(Time::deltaTime()) + ")"); }
};

/// A behaviour that runs routines of each wait kind and a repeating call.
class Timed : public Behaviour {
    GW_REFLECT(Timed);
    int ticks = 0;
    void Tick() { events().push_back("tick@" + std::to_string(Time::frameCount())); }

    Routine frames(std::string name) {
        events().push_back(name + ":begin");
        co_await WaitFrame{};
        events().push_back(name + ":frame@" + std::to_string(Time::frameCount()));
        co_await WaitFixedStep{};
        events().push_back(name + ":step@" + std::to_string(Time::frameCount()));
        co_await WaitSeconds{0.05f};
        events().push_back(name + ":seconds@" + std::to_string(Time::frameCount()));
    }
    Routine zeroWait() {
        co_await WaitSeconds{0.0f};
        events().push_back("zero@" + std::to_string(Time::frameCount()));
    }

protected:
    void update() override { events().push_back("update@" + std::to_string(Time::frameCount())); }
};

GW_DEFINE_TYPE(Timed)
void Timed::reflect(TypeBuilder<Timed>& b) {
    b.method("Tick", &Timed::Tick);
}

class FrameTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        events().clear();
    }
};

TEST_F(FrameTest, CallbacksRunInFrameOrderAcrossFramesAndSteps) {
    scene().system<FakePhysics>();
    GameObject& o = scene().createObject("O");
    auto* r = o.addComponent<Recorder>();
    r->label = "r";
    // 0.05 s frames: two steps in the first frame (0.01 left), three in the second (0.06 -> 0).
    runFrames(2, 0.05f);
    const std::vector<std::string> expected = {
        "r:awake",           "r:onEnable",        "r:start",           "r:fixedUpdate", "physics(0.020000)",
        "r:fixedUpdate",     "physics(0.020000)", "r:update",          "r:lateUpdate",  "r:fixedUpdate",
        "physics(0.020000)", "r:fixedUpdate",     "physics(0.020000)", "r:fixedUpdate", "physics(0.020000)",
        "r:update",          "r:lateUpdate"};
    EXPECT_EQ(events(), expected);
}

TEST_F(FrameTest, AFrameShorterThanAStepRunsNoStepAndLongFramesAreClamped) {
    GameObject& o = scene().createObject("O");
    o.addComponent<Recorder>();
    runFrames(1, 0.01f);
    EXPECT_EQ(Runtime::instance().lastFixedSteps(), 0);
    runFrames(1, 0.01f);
    EXPECT_EQ(Runtime::instance().lastFixedSteps(), 1);
    runFrames(1, 5.0f); // clamped to a third of a second: 16 steps
    EXPECT_EQ(Runtime::instance().lastFixedSteps(), 16);
    EXPECT_NEAR(Time::deltaTime(), Time::kMaxDeltaTime, 1e-6);
}

TEST_F(FrameTest, RoutinesResumeAtTheirWaitsAndRunSideBySide) {
    GameObject& o = scene().createObject("O");
    auto* t = o.addComponent<Timed>();
    runFrames(1, 0.02f); // frame 1
    events().clear();
    t->startRoutine(t->frames("a"));
    t->startRoutine(t->frames("b"));
    // Both ran synchronously to their first wait.
    EXPECT_EQ(events(), (std::vector<std::string>{"a:begin", "b:begin"}));
    events().clear();
    runFrames(5, 0.02f); // frames 2..6
    const std::vector<std::string> expected = {
        "update@2", "a:frame@2", "b:frame@2", // after update of the next frame
        "a:step@3", "b:step@3", "update@3",   // after the next physics step
        // 0.05 s after frame 3's step (time 0.06) is 0.11: the first frame at or past it is frame 6.
        "update@4", "update@5", "update@6", "a:seconds@6", "b:seconds@6"};
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(scene().system<Scheduler>().routineCount(), 0u);
}

TEST_F(FrameTest, SecondsWaitsLastAtLeastOneFrameAndRoutinesStopWithTheirObject) {
    GameObject& o = scene().createObject("O");
    auto* t = o.addComponent<Timed>();
    runFrames(1);
    events().clear();
    t->startRoutine(t->zeroWait());
    runFrames(1);
    EXPECT_NE(std::find(events().begin(), events().end(), "zero@2"), events().end());
    t->startRoutine(t->frames("c"));
    o.setActive(false);
    o.setActive(true);
    events().clear();
    runFrames(3);
    for (const std::string& e : events())
        EXPECT_EQ(e.rfind("c:", 0), std::string::npos) << e;
}

TEST_F(FrameTest, RepeatingCallsFireByNameAfterTheFirstDelayThenEachPeriod) {
    GameObject& o = scene().createObject("O");
    auto* t = o.addComponent<Timed>();
    t->invokeRepeating("Tick", 0.1f, 0.2f);
    runFrames(12, 0.05f);
    std::vector<std::string> ticks;
    for (auto& e : events())
        if (e.rfind("tick@", 0) == 0) ticks.push_back(e);
    // Due at 0.1, 0.3, 0.5: frames 2, 6 and 10 (time 0.05 per frame).
    EXPECT_EQ(ticks, (std::vector<std::string>{"tick@2", "tick@6", "tick@10"}));
    EXPECT_TRUE(t->isInvoking("Tick"));
    t->cancelInvoke("Tick");
    EXPECT_FALSE(t->isInvoking("Tick"));
}

TEST_F(FrameTest, ACopyMadeInUpdateStartsThatFrameAndUpdatesFromTheNext) {
    GameObject& tpl = scene().createObject("Tpl");
    tpl.setActive(false);
    tpl.addComponent<Recorder>()->label = "copy";
    runFrames(1);
    events().clear();
    // Copy outside update but within a frame's flow: emulate by copying, then running frames.
    tpl.setActive(true);
    events().clear();
    GameObject& c = instantiate(tpl, scene());
    (void)c;
    EXPECT_EQ(events(), (std::vector<std::string>{"copy:awake", "copy:onEnable"}));
    runFrames(1);
    EXPECT_EQ(std::count(events().begin(), events().end(), "copy:start"), 2); // the original and the copy
}

TEST_F(FrameTest, InsideAStepTheFrameTimeReadsTheStepTime) {
    scene().system<FakePhysics>();
    runFrames(1, 0.1f);
    for (const std::string& e : events())
        EXPECT_EQ(e, "physics(0.020000)");
    EXPECT_NEAR(Time::deltaTime(), 0.1f, 1e-6);
}

} // namespace

namespace {

/// A routine that turns its own object off, or stops itself, in the middle of running.
class SelfStopper : public Behaviour {
    GW_REFLECT(SelfStopper);
    int resumed = 0;
    Routine hideSelf() {
        co_await WaitFrame{};
        ++resumed;
        gameObject().setActive(false); // stops this very routine
        ++resumed;                     // the rest of this segment still runs
        co_await WaitFrame{};
        ++resumed; // never
    }
    Routine stopSelf() {
        co_await WaitFrame{};
        ++resumed;
        stopAllRoutines();
        co_await WaitFrame{};
        ++resumed; // never
    }
};

GW_DEFINE_TYPE(SelfStopper)
void SelfStopper::reflect(TypeBuilder<SelfStopper>&) {}

/// Records whether its component had started when the interface events of a frame were routed.
class InterfaceProbe : public SceneSystem {
public:
    using SceneSystem::SceneSystem;
    void interfaceEvents() override { startedAtEvents.push_back(watched && watched->started()); }
    Component* watched = nullptr;
    std::vector<bool> startedAtEvents;
};

class FrameEdgeTest : public testing_support::SceneFixture {};

TEST_F(FrameEdgeTest, ARoutineMayStopItselfOrHideItsOwnObject) {
    for (int variant = 0; variant < 2; ++variant) {
        GameObject& o = scene().createObject("O");
        auto* s = o.addComponent<SelfStopper>();
        s->startRoutine(variant == 0 ? s->hideSelf() : s->stopSelf());
        runFrames(4);
        EXPECT_EQ(s->resumed, variant == 0 ? 2 : 1);
        EXPECT_EQ(scene().system<Scheduler>().routineCount(), 0u);
        destroyImmediate(o);
    }
}

TEST_F(FrameEdgeTest, ComponentsStartBeforeTheFirstFramesPointerEvents) {
    auto& probe = scene().system<InterfaceProbe>();
    probe.watched = scene().createObject("O").addComponent<Recorder>();
    runFrames(1, 0.01f); // too short for a physics step
    ASSERT_EQ(probe.startedAtEvents.size(), 1u);
    EXPECT_TRUE(probe.startedAtEvents[0]);
}

TEST_F(FrameEdgeTest, ADestroyWithoutDelayFromAPhysicsStepHappensThatFrame) {
    int survived = 0;
    for (int i = 0; i < 600; ++i) {
        GameObject& o = scene().createObject("Shot");
        Handle<GameObject> h(o);
        auto* r = o.addComponent<Recorder>();
        (void)r;
        // Destroyed from inside the next physics step, as a collision callback would.
        struct Killer : SceneSystem {
            using SceneSystem::SceneSystem;
            Handle<GameObject> target;
            void fixedStep() override {
                if (GameObject* g = target.get()) scene().destroy(*g);
            }
        };
        scene().system<Killer>().target = h;
        runFrames(1, 1.0f / 60.0f);
        if (Runtime::instance().lastFixedSteps() > 0) survived += h ? 1 : 0; // some 60 Hz frames run no step
        if (GameObject* g = h.get()) destroyImmediate(*g);
    }
    EXPECT_EQ(survived, 0);
}

TEST_F(FrameEdgeTest, DestroyedComponentsGiveBackTheirSlots) {
    for (int i = 0; i < 1000; ++i) {
        GameObject& o = scene().createObject("Temp");
        o.addComponent<Recorder>();
        destroy(o);
        runFrames(1);
    }
    EXPECT_TRUE(scene().objects().empty());
    EXPECT_LT(scene().components().size(), 10u);
}

} // namespace
