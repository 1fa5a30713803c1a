/*
 * Checks loading scenes and templates from JSON: what a good file builds, how a bad one is
 * refused, the limits on nesting and size, and when a new scene replaces the open one.
 * Table-driven tests write each case to a temporary file, load it, and look for a fragment of the
 * error text. Others use the stored "Small" scene and templates. The scene manager, the asset
 * store, the message log and the Recorder log are shared state, so tests clear or reload what
 * their counts depend on. A failed load must leave the open scene in place.
 */
#include "SceneFixture.h"
#include "TestComponents.h"

#include "engine/scene/Objects.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>
#include <fstream>

#include <unistd.h>

using namespace engine;
using scene_test::Recorder;

namespace {

/// A file of this process only: test runs of other builds may share the temporary folder.
std::string tempFile(const std::string& name) {
    // With process id 42, "bad.json" becomes "gw42-bad.json". The same name gives the same path
    // throughout a run, so each case overwrites the file of the one before.
    return ::testing::TempDir() + "gw" + std::to_string(::getpid()) + "-" + name;
}

class SceneFileTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Recorder::log().clear();
    }
    SceneManager& scenes() { return SceneManager::instance(); }
};

TEST_F(SceneFileTest, LoadsObjectsComponentsTemplatesOverridesAndReferences) {
    // Asserted rather than expected, since the lookups below make sense only in the loaded scene.
    ASSERT_TRUE(scenes().loadScene("Small"));
    Scene& s = scene();
    EXPECT_EQ(s.name(), "Small");
    EXPECT_EQ(scenes().activeSceneName(), "Small");
    GameObject* floor = s.findByPath("Floor");
    ASSERT_TRUE(floor);
    EXPECT_TRUE(math::approx(floor->transform().localScale(), {20, 1, 20}));
    EXPECT_NEAR(floor->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_GT(floor->instanceId(), 0); // loaded from a file

    GameObject* inner = s.findByPath("Holder/Inner");
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->activeSelf());
    auto* r = inner->getComponent<Recorder>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->counter, 4);
    EXPECT_EQ(r->speed, 0.25f);
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->tint, Color(1, 128 / 255.0f, 0, 1));
    // Layers 0 and 4 set bits 0 and 4: 1 + 16 = 17.
    EXPECT_EQ(r->mask.value, (1u << 0) | (1u << 4));
    EXPECT_EQ(r->mode, scene_test::Mode::Fast);
    EXPECT_EQ(r->view.Recursion.Steps, 3);
    EXPECT_EQ(r->target.get(), floor);

    GameObject* crate = s.findByPath("Crate1");
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->tag(), "Box");
    EXPECT_EQ(crate->layer(), 13);
    auto* cr = crate->getComponent<Recorder>();
    auto* lid = crate->transform().find("Lid")->gameObject().getComponent<Recorder>();
    EXPECT_EQ(cr->counter, 9);
    EXPECT_EQ(cr->view.Recursion.Steps, 2);
    EXPECT_EQ(lid->label, "lid1");
    EXPECT_EQ(cr->partner.get(), lid); // template references point into this copy
    EXPECT_EQ(r->partner.get(), lid);  // scene references resolve across objects
    EXPECT_TRUE(math::approx(crate->transform().position(), {2, 0, 0}));
    // A template copy without a name keeps the template's name.
    EXPECT_TRUE(s.findByPath("Crate"));
    // Inactive objects are not woken.
    EXPECT_EQ(std::count(Recorder::log().begin(), Recorder::log().end(), "inner:awake"), 0);
    // Two crates wake, Crate1 and the unnamed copy; the template they are made from adds no third
    // line.
    EXPECT_EQ(std::count(Recorder::log().begin(), Recorder::log().end(), "crate:awake"), 2);
}

// One refused file and the text its error must contain. The message is matched as a fragment, so
// it may stop before the end of the full error.
struct BadCase {
    const char* text;
    const char* message;
};

TEST_F(SceneFileTest, ErrorsNameTheFileTheObjectAndTheFieldAndKeepTheOpenScene) {
    const BadCase cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "countr": 1}]}]})",
         "bad.json: A: Recorder.countr: unknown field"},
        {R"({"objects": [{"name": "P", "children": [{"name": "S", "components": [
             {"type": "Recorder", "view": {"Recursion": {"Steps": "three"}}}]}]}]})",
         "bad.json: P/S: Recorder.view.Recursion.Steps: expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recordr"}]}]})",
         "bad.json: A: unknown component type 'Recordr'"},
        {R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "bad.json: A: unknown key 'positon'"},
        {R"({"objects": [{"name": "A", "position": [0, 0]}]})",
         "bad.json: A: position: expected an array of 3 numbers"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "target": {"ref": "Nope"}}]}]})",
         "bad.json: A: Recorder.target: no object at 'Nope'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mode": "Medium"}]}]})",
         "bad.json: A: Recorder.mode: expected one of: Off, Slow, Fast"},
        {R"({"objects": [{"name": "A", "template": "templates/Missing.json"}]})",
         "bad.json: A: template: cannot read 'templates/Missing.json'"},
        {R"({"objects": [{"name": "A", "template": "templates/Crate.json", "set": {"Lid/Recorder.nope": 1}}]})",
         "bad.json: A/Lid: Recorder.nope: unknown field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "numbers": [1, "x"]}]}]})",
         "bad.json: A: Recorder.numbers[1]: expected an integer"},
        {R"({"objects": [ {"name": "A" ]})", "bad.json: not valid JSON at line 1, column 28: syntax error"},
        {"{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
         "bad.json: not valid JSON at line 3, column 18:"},
        {"{\"objects\": [{\"name\": \"A\",\n  \"position\": [0, 1e400, 0]}]}",
         "bad.json: not valid JSON at line 2, column 23: number overflow parsing '1e400'"},
        // An object without a name is named by its place.
        {R"({"objects": [{"name": "A"}, {"template": "templates/Missing.json"}]})",
         "bad.json: objects[1]: template: cannot read 'templates/Missing.json'"},
        {R"({"objects": [{"name": "P", "children": [{"name": "S"}, {"positon": [0, 0, 0]}]}]})",
         "bad.json: P/children[1]: unknown key 'positon'"},
        // Values that do not fit their field are refused, never wrapped, cut or made infinite.
        {R"({"objects": [{"name": "A", "layer": 4294967297}]})",
         "bad.json: A: layer: 4294967297 is out of range (0 to 31)"},
        {R"({"objects": [{"name": "A", "layer": 1.5}]})", "bad.json: A: layer: expected an integer 0 to 31"},
        {R"({"objects": [{"name": "A", "hideFlags": 18446744073709551615}]})",
         "bad.json: A: hideFlags: 18446744073709551615 is out of range (0 to 4294967295)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mask": 4294967297}]}]})",
         "bad.json: A: Recorder.mask: layer mask out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mask": [4294967297]}]}]})",
         "bad.json: A: Recorder.mask: expected layer numbers 0 to 31"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "counter": 4294967297}]}]})",
         "bad.json: A: Recorder.counter: 4294967297 is out of range (-2147483648 to 2147483647)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "counter": 1e300}]}]})",
         "bad.json: A: Recorder.counter: 1e+300 is out of range (-2147483648 to 2147483647)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "counter": 1.5}]}]})",
         "bad.json: A: Recorder.counter: expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mode": 99}]}]})",
         "bad.json: A: Recorder.mode: expected one of: Off, Slow, Fast"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mode": -1}]}]})",
         "bad.json: A: Recorder.mode: expected one of"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "speed": 1e39}]}]})",
         "bad.json: A: Recorder.speed: 1e+39 is out of range (a 32-bit float: -3.4028235e+38 to "
         "3.4028235e+38)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "offset": [0, -1e39, 0]}]}]})",
         "bad.json: A: Recorder.offset: number 2: -1e+39 is out of range (a 32-bit float"},
        {R"({"objects": [{"name": "A", "position": [0, 0, 1e300]}]})",
         "bad.json: A: position: number 3: 1e+300 is out of range (a 32-bit float"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "tint": [1, 1e39, 0]}]}]})",
         "bad.json: A: Recorder.tint: expected a colour"},
    };
    // Gives the failed loads an open scene to preserve; both its pointer and its name are compared
    // after each case.
    ASSERT_TRUE(scenes().loadScene("Small"));
    Scene* before = scenes().activeScene();
    std::string path = tempFile("bad.json");
    for (const BadCase& c : cases) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before loadScene reads it.
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_FALSE(scenes().loadScene(path, &error)) << c.text;
        // A search rather than an equality, because the error may begin with more of the path; the
        // temporary file's name ends in "bad.json", where the expected text starts.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwant: " << c.message;
        EXPECT_EQ(scenes().activeScene(), before);
        EXPECT_EQ(scenes().activeSceneName(), "Small");
    }
}

TEST_F(SceneFileTest, AReferenceToAPathSeveralObjectsShareIsWarnedOnceAndTakesTheFirst) {
    struct Case {
        const char* name;
        const char* text;
        // How many warnings the load must log, not how many references are ambiguous.
        int warnings;
    };
    // The first case has two components referring to the same shared path and still expects one
    // warning, so the count goes by path and not by reference.
    const Case cases[] = {
        {"two siblings",
         R"({"objects": [{"name": "Room", "children": [{"name": "Door"}, {"name": "Door"}]},
             {"name": "A", "components": [{"type": "Recorder", "target": {"ref": "Room/Door"}},
                                          {"type": "Recorder", "target": {"ref": "Room/Door"}}]}]})",
         1},
        {"two roots", R"({"objects": [{"name": "Door"}, {"name": "Door"},
             {"name": "A", "components": [{"type": "Recorder", "target": {"ref": "Door"}}]}]})",
         1},
        // One name under two parents is two paths: nothing to warn about.
        {"one name, two parents", R"({"objects": [{"name": "P", "children": [{"name": "Door"}]},
             {"name": "Q", "children": [{"name": "Door"}]},
             {"name": "A", "components": [{"type": "Recorder", "target": {"ref": "Q/Door"}}]}]})",
         0},
    };
    const std::string path = tempFile("shared.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << c.text;
        // Lines from the previous case would otherwise be counted again.
        engine::Log::clear();
        std::string error;
        ASSERT_TRUE(scenes().loadScene(path, &error)) << error;
        int warnings = 0;
        // Each matching line adds 1, since the comparison converts to 0 or 1; unrelated log lines
        // add nothing.
        for (const engine::LogLine& l : engine::Log::pending())
            warnings += l.text.find("objects have the path") != std::string::npos;
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(SceneFileTest, NumbersThatFitAreStillRead) {
    // The edges of what is refused above: -1 is every layer, a whole float is an integer, 2^31-1 fits.
    std::string path = tempFile("edges.json");
    // Mode 2 picks Fast, counting Off, Slow, Fast from 0. The speed -3.4e38 lies just inside the
    // float limit of about -3.4028235e38, and 31 is the highest layer.
    std::ofstream(path) << R"({"objects": [{"name": "A", "layer": 31.0, "components": [
        {"type": "Recorder", "mask": -1, "counter": 2147483647, "speed": -3.4e38, "mode": 2}]}]})";
    std::string error;
    ASSERT_TRUE(scenes().loadScene(path, &error)) << error;
    GameObject* a = scene().findByPath("A");
    ASSERT_TRUE(a);
    auto* r = a->getComponent<Recorder>();
    EXPECT_EQ(a->layer(), 31);
    // A mask of -1 has all 32 bits set.
    EXPECT_EQ(r->mask.value, 0xffffffffu);
    EXPECT_EQ(r->counter, 2147483647);
    EXPECT_EQ(r->speed, -3.4e38f);
    EXPECT_EQ(r->mode, scene_test::Mode::Fast);
}

/// A scene of `levels` objects, each the only child of the one before; the deepest may copy `leafTemplate`.
std::string nestedScene(int levels, const std::string& leafTemplate = "") {
    // One level gives {"objects": [{"name": "N", "children": [{"name": "Leaf"}]}]}. The opening
    // loop and the closing loop must run equally often, as each "]}" ends one children list and
    // its object. The leaf comes on top of the counted levels.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i)
        text += R"({"name": "N", "children": [)";
    text += leafTemplate.empty() ? R"({"name": "Leaf"})" : R"({"template": ")" + leafTemplate + R"("})";
    for (int i = 0; i < levels; ++i)
        text += "]}";
    return text + "]}";
}

// Two limits meet here: one on nested objects and one on nested JSON. Each level opens two JSON
// containers, an object and a list, so 101 levels stay near 205 containers and reach the object
// limit, while 14000 levels run into the JSON limit of 512 first.
TEST_F(SceneFileTest, NestingPastTheLimitIsRefusedWithoutExhaustingTheStack) {
    struct Case {
        int levels;
        std::string leafTemplate;
        const char* message; // empty: loads
    };
    // kMaxObjectDepth is 100. A template's own depth is added to the place where it is used: 70
    // levels plus the 30 of Chain30 make exactly 100 and load, 71 plus 30 make 101 and are
    // refused.
    const Case cases[] = {
        {kMaxObjectDepth, "", ""},
        {kMaxObjectDepth + 1, "", "children nested more than 100 levels deep"},
        {14000, "", "nested deeper than 512 levels"},
        {kMaxObjectDepth - 30, "templates/Chain30.json", ""},
        {kMaxObjectDepth - 29, "templates/Chain30.json",
         "template: children nested more than 100 levels deep"},
    };
    std::string path = tempFile("nested.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        std::ofstream(path) << nestedScene(c.levels, c.leafTemplate);
        std::string error;
        const bool loaded = scenes().loadScene(path, &error);
        // An empty message marks a case that must load, so there is no error text to look for.
        if (!*c.message) {
            EXPECT_TRUE(loaded) << error;
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The error stays on a single line, however deep the refused file is.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(SceneFileTest, TemplateExpansionIsBoundedPerTemplateAndPerScene) {
    struct Case {
        std::string text;
        const char* message; // empty: loads
    };
    // Builds a scene of n root objects, each a copy of tpl, with a comma before each one but the
    // first.
    auto copies = [](int n, const char* tpl) {
        std::string text = R"({"objects": [)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"template": ")" + tpl + R"("})";
        return text + "]}";
    };
    // Ten copies of Fan5 make 111,110 objects, past the scene limit, though each copy alone is
    // within the template limit; nine would make 99,999 and fit. Fan7 goes past the template limit
    // on its own.
    const Case cases[] = {
        // Fan5 expands to 11,111 objects; Fan6 would be 111,111.
        {copies(1, "templates/Fan5.json"), ""},
        {copies(1, "templates/Fan7.json"), "more than 20000 objects in one template expansion"},
        {copies(10, "templates/Fan5.json"), "more than 100000 objects in one scene"},
    };
    std::string path = tempFile("fan.json");
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        std::string error;
        const bool loaded = scenes().loadScene(path, &error);
        EXPECT_EQ(loaded, !*c.message) << error;
        if (*c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    // Refused scenes and templates leave nothing half-built: what is loaded is the first scene's copy
    // (11,111) and the templates Fan1 to Fan5 (12,345).
    EXPECT_EQ(scenes().allLoadedObjects(true).size(), 11111u + 12345u);
}

TEST_F(SceneFileTest, AsyncLoadRunsProgressToNineTenthsThenSwitchesIn) {
    auto op = scenes().loadSceneAsync("Small");
    // Must be set before the first frame, or the scene could switch in before the loop has seen
    // progress stop at 0.9.
    op->allowSceneActivation = false;
    // Below any real progress, so the first comparison passes even at 0.
    float last = -1;
    for (int i = 0; i < 10; ++i) {
        runFrames(1);
        EXPECT_GE(op->progress(), last);
        last = op->progress();
        EXPECT_LE(op->progress(), 0.9f);
        // "Test" is the fixture's own scene, which stays open while activation is held back.
        EXPECT_EQ(scenes().activeSceneName(), "Test");
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    op->allowSceneActivation = true;
    // Allowing activation does not switch by itself; the change is looked for after the next
    // frame.
    runFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes().activeSceneName(), "Small");

    // A failed load also ends as done, so callers have to look at error() to tell it from success.
    // The open scene stays.
    auto bad = scenes().loadSceneAsync("NoSuchScene");
    runFrames(2);
    EXPECT_TRUE(bad->isDone());
    EXPECT_FALSE(bad->error().empty());
    EXPECT_EQ(scenes().activeSceneName(), "Small");
}

TEST_F(SceneFileTest, SynchronousLoadInsideAFrameSwitchesAtTheFrameEnd) {
    GameObject& o = scene().createObject("Caller");
    auto* r = o.addComponent<Recorder>();
    r->label = "caller";
    // The frame is opened and closed by hand instead of through runFrames, so that loadScene can
    // be called in the middle of it.
    scenes().beginFrame();
    ASSERT_TRUE(scenes().loadScene("Small"));
    // loadScene has already returned true, yet the old scene stays open until endFrame. Code
    // running in a frame can go on using its own objects after asking for a load.
    EXPECT_EQ(scenes().activeSceneName(), "Test");
    scenes().endFrame();
    EXPECT_EQ(scenes().activeSceneName(), "Small");
    auto& log = Recorder::log();
    // The old scene is torn down before the new one wakes.
    auto destroyed = std::find(log.begin(), log.end(), "caller:onDestroy");
    auto woke = std::find(log.begin(), log.end(), "crate:awake");
    // Both searches must have found something before their positions are compared, since end()
    // would order after any real entry.
    ASSERT_NE(destroyed, log.end());
    ASSERT_NE(woke, log.end());
    EXPECT_LT(destroyed, woke);
}

/// Looks up the open scene while its own scene closes.
class Looker : public Recorder {
    GW_REFLECT(Looker);
    // Static, so the result can be read after the component has been destroyed with its scene.
    static inline bool sawItself = false;

protected:
    // Writes a fixed line in place of the inherited behaviour, so the test can find it without
    // setting a label.
    void onDisable() override {
        Recorder::log().push_back("looker:onDisable");
        // The lookup goes by name through the open scene, so it succeeds only if the closing scene
        // has not been replaced yet and the object is still listed.
        sawItself = engine::find("Looker") != nullptr;
    }
    void onDestroy() override { Recorder::log().push_back("looker:onDestroy"); }
};
GW_DEFINE_TYPE(Looker)
void Looker::reflect(TypeBuilder<Looker>& b) {
    b.base<Recorder>();
}

TEST_F(SceneFileTest, AClosingSceneDisablesThenDestroysWhileItIsStillTheOpenScene) {
    GameObject& o = scene().createObject("Looker");
    Handle<Looker> h(o.addComponent<Looker>());
    // A static value survives from an earlier run in the same process and could let the check
    // below pass by itself.
    Looker::sawItself = false;
    ASSERT_TRUE(scenes().loadScene("Small"));
    auto& log = Recorder::log();
    auto disabled = std::find(log.begin(), log.end(), "looker:onDisable");
    auto destroyed = std::find(log.begin(), log.end(), "looker:onDestroy");
    ASSERT_NE(disabled, log.end());
    ASSERT_NE(destroyed, log.end());
    EXPECT_LT(disabled, destroyed);
    EXPECT_TRUE(Looker::sawItself);
    // The handle was taken before the load and must read as none once the old scene is gone.
    EXPECT_FALSE(h);
}

TEST_F(SceneFileTest, ObjectsLoadedAfterATemplatesFirstUseStillGetFileIds) {
    // Empties the store so that the crate template has to be read in the middle of loading
    // "Small". Objects built after that interruption must still get positive ids, the kind given
    // to those loaded from a file, not the negative ones of objects made at run time.
    AssetStore::main().clear();
    ASSERT_TRUE(scenes().loadScene("Small"));
    for (const auto& o : scene().objects())
        EXPECT_GT(o->instanceId(), 0) << Scene::pathOf(*o);
}

TEST_F(SceneFileTest, AFailedTemplateLeavesNothingLoaded) {
    std::string error;
    EXPECT_EQ(AssetStore::main().loadTemplate("templates/Broken.json", error), nullptr);
    EXPECT_NE(error.find("Broken: Recorder.counter: expected an integer"), std::string::npos) << error;
    // Lists hidden objects too, so a half-built template original would show up here as belonging
    // to another scene.
    for (GameObject* o : scenes().allLoadedObjects(true))
        EXPECT_EQ(o->scene().name(), "Test") << o->name();
}

TEST_F(SceneFileTest, AFailedTemplateKeepsTheTemplatesItLoadedOnTheWay) {
    std::string error;
    EXPECT_EQ(AssetStore::main().loadTemplate("templates/BrokenAfterCrate.json", error), nullptr);
    EXPECT_NE(error.find("expected an integer"), std::string::npos) << error;
    // The crate it named was loaded whole and is handed out again: it must still be there.
    GameObject* crate = AssetStore::main().loadTemplate("templates/Crate.json", error);
    ASSERT_TRUE(crate) << error;
    // Template originals are hidden, so the list must be asked for with true or the crate would be
    // missing from it.
    const std::vector<GameObject*> loaded = scenes().allLoadedObjects(true);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), crate), loaded.end());
    EXPECT_EQ(crate->name(), "Crate");
    // No "Holder" may remain from the failed load. The "Small" scene has an object of that name,
    // so it must not be loaded in this test.
    for (GameObject* o : loaded)
        EXPECT_NE(o->name(), "Holder");
}

// Object B exists, so the path itself resolves; the error comes from naming a component for a
// field that holds an object.
TEST_F(SceneFileTest, AnObjectReferenceWithAComponentIsAnError) {
    std::string path = tempFile("objref.json");
    std::ofstream(path) << R"({"objects": [{"name": "B"}, {"name": "A", "components": [
        {"type": "Recorder", "target": {"ref": "B", "component": "Recorder"}}]}]})";
    std::string error;
    EXPECT_FALSE(scenes().loadScene(path, &error));
    EXPECT_NE(error.find("A: Recorder.target: an object reference takes no \"component\""), std::string::npos)
        << error;
}

} // namespace

namespace {

TEST_F(SceneFileTest, TemplateOriginalsAreHiddenFromSearchesAndTheirCopiesAreNot) {
    std::string error;
    GameObject* crate = AssetStore::main().loadTemplate("templates/Crate.json", error);
    ASSERT_TRUE(crate) << error;
    GameObject* lid = crate->transform().children().front()
                          ? &crate->transform().children().front()->gameObject()
                          : nullptr;
    ASSERT_TRUE(lid);
    // The flag is set on the root and on its child alike, so neither turns up in a search on its
    // own.
    EXPECT_TRUE(any(crate->hideFlags() & HideFlags::TemplateOriginal));
    EXPECT_TRUE(any(lid->hideFlags() & HideFlags::TemplateOriginal));

    auto names = [] {
        std::vector<std::string> out;
        for (GameObject* o : SceneManager::instance().allLoadedObjects(false))
            out.push_back(o->name());
        return out;
    };
    // The fixture's scene holds no objects yet, so a name here could only come from a template
    // original.
    EXPECT_EQ(names(), std::vector<std::string>{});
    // The two are the crate and its lid.
    EXPECT_EQ(SceneManager::instance().allLoadedObjects(true).size(), 2u)
        << "listed when asked for hidden ones";

    // A copy is part of the scene: found, and without the flag, down to its children; flags of its own stay.
    lid->setHideFlags(lid->hideFlags() | HideFlags::HideInInspector);
    GameObject& copy = instantiate(*crate);
    EXPECT_EQ(copy.hideFlags(), HideFlags::None);
    // Only the template flag is taken off in copying; HideInInspector, set on the original lid
    // just above, is carried over.
    EXPECT_EQ(copy.transform().children().front()->gameObject().hideFlags(), HideFlags::HideInInspector);
    // The copied lid is not listed, as it still carries a hide flag of its own.
    EXPECT_EQ(names(), std::vector<std::string>{"Crate(Clone)"});
}

} // namespace
