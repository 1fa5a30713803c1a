// A component's table kept as one struct a row, read and written as a list a member.
#include "SceneFixture.h"

#include "engine/runtime/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"

#include <fstream>

#include <unistd.h>

using namespace engine;

namespace {

// One entry of the tracker's table. In a scene file its members are spread over three parallel
// lists, and entry i of each list belongs to row i.
struct Row {
    Handle<GameObject> object;
    std::string name;
    bool flag = false;
};

class Tracker : public Behaviour {
    GW_REFLECT(Tracker);
    // Filled by three columns together, so their lists must agree in length.
    std::vector<Row> rows;
    /// A plain list of bools beside the table.
    std::vector<bool> switches;
};

GW_DEFINE_TYPE(Tracker)
void Tracker::reflect(TypeBuilder<Tracker>& b) {
    // Each column ties one named list to one member of all rows, so three names share the same
    // vector. The plain field beside them has a length of its own.
    b.column("objects", &Tracker::rows, &Row::object)
        .column("names", &Tracker::rows, &Row::name)
        .column("flags", &Tracker::rows, &Row::flag)
        .field("switches", &Tracker::switches);
}

// Calls staticType() during static initialization, before a test loads a scene that names the
// type. Nothing reads the constant, hence the attribute.
[[maybe_unused]] const TypeInfo& kRegistered = Tracker::staticType();

class TableColumnsTest : public testing_support::SceneFixture {
protected:
    /// Loads a scene of "T" (with a child "A") and "B", T's tracker holding `fields`; the error, if any.
    std::string load(const std::string& fields) {
        const std::string path = ::testing::TempDir() + "gw" + std::to_string(::getpid()) + "-table.json";
        // The fields are pasted in after a comma, so they must not be empty, or the JSON would be
        // invalid.
        std::ofstream(path) << R"({"objects": [{"name": "T", "children": [{"name": "A"}],
                                   "components": [{"type": "Tracker", )"
                            << fields << R"(}]}, {"name": "B"}]})";
        std::string error;
        // The result is not looked at: callers tell success by the returned error being empty.
        SceneManager::instance().loadScene(path, &error);
        return error;
    }
    // Dereferences without checks, so call it only after a load that succeeded.
    Tracker& tracker(const char* path = "T") { return *scene().findByPath(path)->getComponent<Tracker>(); }
    static nlohmann::json written(const Tracker& t) {
        WriteContext ctx;
        // References are written as the bare object name, so "T/A" in the file comes back as "A".
        // The cast holds because the only references in a Tracker are to game objects.
        ctx.reference = [](const Object* o) -> nlohmann::json {
            return static_cast<const GameObject*>(o)->name();
        };
        return writeGroup(Tracker::staticType(), &t, ctx);
    }
};

TEST_F(TableColumnsTest, EachListFillsOneMemberOfARowPerEntryAndIsWrittenBackAlike) {
    ASSERT_EQ(load(R"("objects": [{"ref": "T/A"}, {"ref": "B"}], "names": ["a", "b"], "flags": [true, false],
                      "switches": [false, true, true])"),
              "");
    const Tracker& t = tracker();
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].object.get(), scene().findByPath("T/A"));
    EXPECT_EQ(t.rows[1].object.get(), scene().findByPath("B"));
    EXPECT_EQ(t.rows[0].name, "a");
    EXPECT_EQ(t.rows[1].name, "b");
    EXPECT_TRUE(t.rows[0].flag);
    EXPECT_FALSE(t.rows[1].flag);
    // Three entries beside a table of two rows: this list is not tied to the table's length.
    EXPECT_EQ(t.switches, (std::vector<bool>{false, true, true}));

    const nlohmann::json out = written(t);
    EXPECT_EQ(out["objects"], nlohmann::json::parse(R"(["A", "B"])"));
    EXPECT_EQ(out["names"], nlohmann::json::parse(R"(["a", "b"])"));
    EXPECT_EQ(out["flags"], nlohmann::json::parse("[true, false]"));
    EXPECT_EQ(out["switches"], nlohmann::json::parse("[false, true, true]"));
}

TEST_F(TableColumnsTest, ACopyTakesEveryRowWithReferencesIntoTheCopy) {
    ASSERT_EQ(
        load(R"("objects": [{"ref": "T/A"}, {"ref": "B"}], "names": ["a", "b"], "flags": [true, false])"),
        "");
    GameObject& copy = instantiate(*scene().findByPath("T"));
    const Tracker& t = *copy.getComponent<Tracker>();
    ASSERT_EQ(t.rows.size(), 2u);
    // A is a child of T, so the reference moves to the copy's own child, while B lies outside and
    // stays shared.
    EXPECT_EQ(t.rows[0].object.get(), &copy.transform().find("A")->gameObject());
    EXPECT_EQ(t.rows[1].object.get(), scene().findByPath("B"));
    EXPECT_EQ(t.rows[1].name, "b");
    EXPECT_TRUE(t.rows[0].flag);
}

TEST_F(TableColumnsTest, BadListsAreRefusedNamingTheField) {
    // Each message names the list at fault. In "flags" the entry is given too, counted from 0, and
    // the number 1 is not taken as true.
    const struct {
        const char* fields;
        const char* message;
    } cases[] = {
        // Lists are read by name: "names" comes first and gives the table its one row.
        {R"("names": ["a"], "objects": [{"ref": "T/A"}, {"ref": "B"}])",
         "Tracker.objects: expected 1 entries, as many as the other lists of its table"},
        {R"("flags": [true, 1])", "Tracker.flags[1]: expected true or false"},
        {R"("names": "a")", "Tracker.names: expected an array"},
        {R"("switches": [true, "x"])", "Tracker.switches: expected an array of true or false"},
    };
    for (const auto& c : cases) {
        const std::string error = load(c.fields);
        // Looks for a fragment, since the full error also names the file and the object before the
        // field.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwant: " << c.message;
    }
}

} // namespace
