/*
 * Exercises the life cycle of scene objects and components: ids, destruction, activation, copying
 * and searching. Each test builds a small hierarchy in the fixture's scene, attaches Recorder
 * components that append "label:event" lines to one shared log, then compares that log, handles
 * and search results with what is expected. Because the log is shared, SetUp empties it, and tests
 * that compare it whole clear it again between phases. Deferred work shows only after runFrames,
 * while activation, copying and immediate destruction are checked right after the call.
 */
#include "SceneFixture.h"
#include "TestComponents.h"

#include "engine/scene/Clone.h"
#include "engine/scene/Objects.h"

using namespace engine;
using scene_test::Recorder;

namespace {

class ObjectTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The log is static and outlives a test, so lines left by an earlier one would break the
        // exact comparisons below.
        Recorder::log().clear();
    }
    // The label is set after addComponent returns, so anything logged during the add lacks it.
    // Tests that compare awake lines therefore add the component to an object that is inactive,
    // itself or through its parent.
    Recorder& recorder(GameObject& o, const std::string& label) {
        auto* r = o.addComponent<Recorder>();
        r->label = label;
        return *r;
    }
};

TEST_F(ObjectTest, InstanceIdsAreUniqueNonZeroAndNegativeAtRunTime) {
    GameObject& a = scene().createObject();
    GameObject& b = scene().createObject();
    EXPECT_LT(a.instanceId(), 0);
    EXPECT_NE(a.instanceId(), b.instanceId());
    EXPECT_NE(a.transform().instanceId(), a.instanceId());
}

TEST_F(ObjectTest, HandlesReadAsNoneOnlyAfterDeferredDestruction) {
    GameObject& o = scene().createObject("Doomed");
    Recorder& r = recorder(o, "d");
    Handle<GameObject> ho(o);
    Handle<Recorder> hr(r);
    // Only marks the object: handles and find() still reach it until the frame has run.
    destroy(o);
    EXPECT_TRUE(ho); // still works until the end of the frame
    EXPECT_EQ(scene().find("Doomed"), &o);
    runFrames(1);
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hr);
    EXPECT_EQ(ho, nullptr);
    EXPECT_EQ(scene().find("Doomed"), nullptr);
    auto& log = Recorder::log();
    // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "d:onDisable");
    EXPECT_EQ(log.back(), "d:onDestroy");
}

TEST_F(ObjectTest, DelayedDestructionWaitsForItsTime) {
    GameObject& o = scene().createObject("Later");
    Handle<GameObject> h(o);
    destroy(o, 0.1f);
    // Four frames of 0.02 make 0.08, short of 0.1; two more make 0.12. Stepping over 0.10 itself
    // keeps float rounding from deciding the result.
    runFrames(4, 0.02f);
    EXPECT_TRUE(h);
    runFrames(2, 0.02f);
    EXPECT_FALSE(h);
}

TEST_F(ObjectTest, DestroyingAParentTakesItsChildrenAndAComponentAlone) {
    GameObject& p = scene().createObject("P");
    GameObject& c = scene().createObject("C");
    c.transform().setParent(&p.transform());
    Recorder& r = recorder(c, "c");
    Recorder& r2 = recorder(c, "c2");
    Handle<GameObject> hc(c);
    Handle<Recorder> hr2(r2);
    // Removing one component leaves its object and the other Recorder, so getComponent still
    // returns the first.
    destroyImmediate(r2);
    EXPECT_FALSE(hr2);
    EXPECT_EQ(c.getComponent<Recorder>(), &r);
    destroyImmediate(p);
    EXPECT_FALSE(hc);
    EXPECT_TRUE(scene().objects().empty());
}

TEST_F(ObjectTest, ActivationRunsAwakeOnceAndEnableEachTime) {
    GameObject& p = scene().createObject("P");
    GameObject& c = scene().createObject("C");
    c.transform().setParent(&p.transform());
    // Must come before the component is added, or c would be active and awake would run at once.
    p.setActive(false);
    recorder(c, "c");
    EXPECT_TRUE(Recorder::log().empty()); // awake waits for activation
    p.setActive(true);
    p.setActive(false);
    p.setActive(true);
    EXPECT_EQ(Recorder::log(),
              (std::vector<std::string>{"c:awake", "c:onEnable", "c:onDisable", "c:onEnable"}));
    // A disabled component is awoken but not enabled, and starts only once enabled.
    Recorder::log().clear();
    // c is still active and no frame has run yet, so its start is due in the frame below, together
    // with its updates.
    GameObject& o = scene().createObject("O");
    o.setActive(false);
    Recorder& r = recorder(o, "o");
    r.setEnabled(false);
    o.setActive(true);
    runFrames(1);
    EXPECT_EQ(Recorder::log(),
              (std::vector<std::string>{"o:awake", "c:start", "c:fixedUpdate", "c:update", "c:lateUpdate"}));
}

TEST_F(ObjectTest, CopiesRemapReferencesInsideTheHierarchyAndKeepOthers) {
    GameObject& outside = scene().createObject("Outside");
    GameObject& tpl = scene().createObject("Tpl");
    tpl.setActive(false);
    GameObject& child = scene().createObject("Child");
    child.transform().setParent(&tpl.transform());
    Recorder& a = recorder(tpl, "a");
    Recorder& b = recorder(child, "b");
    a.counter = 7;
    a.speed = 0.43f;
    a.view.Recursion.Steps = 3;
    a.numbers = {1, 2};
    a.target = child;
    a.partner = b;
    // Mixes a reference out of the hierarchy with one into it, so a copy must decide entry by
    // entry which to remap.
    a.targets = {Handle<GameObject>(outside), Handle<GameObject>(child)};
    b.target = outside;
    tpl.setTag("Box");
    tpl.setLayer(13);
    tpl.transform().setPosition({1, 2, 3});

    GameObject& copy = instantiate(tpl, scene());
    EXPECT_EQ(copy.name(), "Tpl(Clone)");
    EXPECT_EQ(copy.tag(), "Box");
    EXPECT_EQ(copy.layer(), 13);
    EXPECT_FALSE(copy.activeSelf()); // keeps the original's active state
    auto* ca = copy.getComponent<Recorder>();
    GameObject* cchild = &copy.transform().child(0)->gameObject();
    auto* cb = cchild->getComponent<Recorder>();
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(ca->counter, 7);
    EXPECT_EQ(ca->speed, 0.43f);
    EXPECT_EQ(ca->view.Recursion.Steps, 3);
    EXPECT_EQ(ca->numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(ca->target.get(), cchild);
    EXPECT_EQ(ca->partner.get(), cb);
    EXPECT_EQ(ca->targets[0].get(), &outside);
    EXPECT_EQ(ca->targets[1].get(), cchild);
    EXPECT_EQ(cb->target.get(), &outside);
    EXPECT_TRUE(math::approx(copy.transform().position(), {1, 2, 3}));

    // An active copy made at run time is set up inside the call.
    tpl.setActive(true);
    // Drops the lines the template logged when it was activated itself, leaving only those of the
    // copy.
    Recorder::log().clear();
    GameObject& live = instantiate(tpl, scene(), Vector3(0, 5, 0), math::identity());
    // The whole copied hierarchy is awoken, parent first, before any part of it is enabled.
    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"a:awake", "b:awake", "a:onEnable", "b:onEnable"}));
    EXPECT_TRUE(math::approx(live.transform().position(), {0, 5, 0}));
}

TEST_F(ObjectTest, SearchesSkipInactiveObjectsButTypeSearchCanIncludeThem) {
    GameObject& a = scene().createObject("A");
    a.setTag("Player");
    GameObject& b = scene().createObject("B");
    b.setTag("Player");
    recorder(b, "b");
    b.setActive(false);
    // Both objects carry the tag, but b is inactive, so only a can be found.
    EXPECT_EQ(findWithTag("Player"), &a);
    EXPECT_EQ(findGameObjectsWithTag("Player").size(), 1u);
    EXPECT_TRUE(findObjectsOfType<Recorder>().empty());
    EXPECT_EQ(findObjectsOfType<Recorder>(true).size(), 1u);
    b.setHideFlags(HideFlags::HideInHierarchy);
    auto all = SceneManager::instance().allLoadedObjects(false);
    EXPECT_EQ(std::count(all.begin(), all.end(), &b), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), &a), 1);
}

} // namespace
