/*
 * Checks the static record VantrelGames::ps on its way to the settings store and back: its exact
 * text, defaults for values that cannot be used, merging, and survival when the writer is killed.
 * Record, store and log are shared state, so the fixture gives each test its own folder and resets
 * the statics before it starts. Most storage tests put text in the store or spoil the record,
 * clear the log, call Load or Save, and compare record, text and log lines. A simulated relaunch
 * drops what is only in memory, so later values must come from disk. Other tests cover object
 * lookup, best times and scene names.
 */
#include "KilledWriter.h"
#include "SceneFixture.h"

#include "engine/platform/SettingsStore.h"
#include "engine/scene/Objects.h"
#include "engine/scene/RecordJson.h"
#include "engine/scene/Scene.h"
#include "game/state/LevelProgress.h"
#include "game/state/VantrelGames.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::destroyImmediate;
using engine::Log;
using engine::SettingsStore;
using game::PlayerSavings;
using game::VantrelGames;

namespace {

// Compared as a string, so member order, the lack of spaces and the short decimals all count: the
// float 0.43 must not come out as 0.430000007. Best times are absent because they are stored only
// once set.
const char* const kNewRecordText =
    R"({"firsttime":true,"diamonds":0,"highestscore":0,"numoflevelcompletions":0,"audioenabled":true,)"
    R"("shadows":false,"nicegraphics":false,"level1completed":false,"level2completed":false,)"
    R"("level3completed":false,"level4completed":false,"level5completed":false,"level6completed":false,)"
    R"("level7completed":false,"level8completed":false,"level9completed":false,"level10completed":false,)"
    R"("level11completed":false,"selectedcolor1":0,"selectedcolor2":1,"selectedgun":0,"lookspeed":0.43,)"
    R"("mousesensitivity":0.12})";

/// A record with every member away from its default.
PlayerSavings progress() {
    // The numbers lie inside the ranges Load accepts, such as selectedgun 3 of 0 to 9, so a
    // warning in a test built on this record comes from the one member that test changed.
    PlayerSavings ps;
    ps.firsttime = false;
    ps.diamonds = 5;
    ps.highestscore = 70;
    ps.numoflevelcompletions = 12;
    ps.audioenabled = false;
    ps.shadows = true;
    ps.nicegraphics = true;
    ps.level2completed = true;
    ps.level7completed = true;
    ps.selectedcolor1 = 4;
    ps.selectedcolor2 = 6;
    ps.selectedgun = 3;
    ps.lookspeed = 0.9f;
    return ps;
}

class VantrelGamesTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The process id too: test runs of other builds may share the temporary folder.
        m_dir = ::testing::TempDir() + "gw_store_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A folder left behind by an earlier run with the same process id would bring its old
        // progress into this test.
        std::filesystem::remove_all(m_dir);
        SettingsStore::configure(m_dir);
        VantrelGames::resetForLaunch();
    }
    void TearDown() override {
        // The store is taken off the folder before the folder is deleted.
        SettingsStore::configure("");
        std::filesystem::remove_all(m_dir);
        SceneFixture::TearDown();
    }
    // The live store that Load and Save use. Tests that check what reached the disk build a second
    // SettingsStore on m_dir instead.
    SettingsStore& store() { return SettingsStore::main(); }
    // Draining empties the log, so each call returns just the lines written since the last drain
    // or clear.
    std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (auto& l : Log::drain())
            out.push_back(l.text);
        return out;
    }
    /// Emulates a new launch: the static state starts over and the store is read from disk again.
    void relaunch() {
        SettingsStore::configure(m_dir);
        VantrelGames::resetForLaunch();
    }
    /// Stores the full record's text with one member's value replaced by `value`, as it would be read back.
    std::string storeWithMember(const std::string& member, const std::string& value) {
        // Works on the text because many values under test, such as 1e50 or a quoted "3", cannot
        // be held by the member itself. The member must be one that toJson writes. Its old value
        // is taken to end at the next comma or brace, which holds for numbers and booleans: in
        // "lookspeed":0.9, just the 0.9 is replaced.
        std::string text = engine::toJson(progress());
        const std::string key = "\"" + member + "\":";
        const size_t at = text.find(key) + key.size();
        text.replace(at, text.find_first_of(",}", at) - at, value);
        // Clears what earlier cases left, including copies kept of unreadable text.
        store().deleteAll();
        store().setString("playersavings", text);
        return text;
    }
    /// The full record with one member back at its default.
    static PlayerSavings progressWithDefault(const std::string& member) {
        // Copies one field by its reflected name, so a single helper serves every member that the
        // case tables name as text. The name must exist, as the result of findField is used
        // unchecked.
        PlayerSavings want = progress();
        const PlayerSavings defaults;
        engine::CopyContext identity;
        // The copy asks for a mapping of object references; this one leaves each reference as it
        // is.
        identity.remap = [](engine::Object* o) { return o; };
        engine::typeOf<PlayerSavings>().findField(member)->copy(&want, &defaults, identity);
        return want;
    }
    std::string m_dir;
};

TEST_F(VantrelGamesTest, ANewRecordHasTheExactStoredText) {
    EXPECT_EQ(engine::toJson(PlayerSavings{}), kNewRecordText);
    VantrelGames::Save();
    // A separate store reads the folder afresh, so the text must have reached the disk during Save
    // and not just the live store.
    SettingsStore reread(m_dir);
    EXPECT_EQ(reread.getString("playersavings"), kNewRecordText);
}

TEST_F(VantrelGamesTest, FirstLaunchWithAnEmptyStoreGivesDefaultsAndWritesNothing) {
    // Makes the record differ from the defaults, so that they can come only from Load and not from
    // the reset in the set-up.
    VantrelGames::ps.diamonds = 5;
    Log::clear();
    VantrelGames::Load();
    EXPECT_EQ(VantrelGames::ps, PlayerSavings{});
    EXPECT_TRUE(VantrelGames::ps.firsttime);
    EXPECT_EQ(VantrelGames::ps.selectedcolor2, 1);
    EXPECT_EQ(VantrelGames::ps.lookspeed, 0.43f);
    EXPECT_FALSE(store().hasKey("playersavings"));
    EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"});
    // The text "0" is no saved progress either.
    store().setString("playersavings", "0");
    VantrelGames::ps.diamonds = 5;
    VantrelGames::Load();
    EXPECT_EQ(VantrelGames::ps, PlayerSavings{});
}

TEST_F(VantrelGamesTest, SaveThenLoadGivesTheSameRecordInEveryField) {
    PlayerSavings& ps = VantrelGames::ps;
    ps.firsttime = false;
    // Unlike numoflevelcompletions, diamonds has no lower limit of 0, so a negative count has to
    // survive. The next line uses the largest 32-bit int.
    ps.diamonds = -3;
    ps.highestscore = 2147483647;
    ps.numoflevelcompletions = 12;
    ps.audioenabled = false;
    ps.shadows = true;
    ps.nicegraphics = true;
    ps.level3completed = true;
    ps.level11completed = true;
    // 17 and, for the gun, 9 are the highest numbers that load without being replaced.
    ps.selectedcolor1 = 17;
    ps.selectedcolor2 = 4;
    ps.selectedgun = 9;
    ps.lookspeed = std::nextafter(0.3137255f, 1.0f); // a float with no short decimal
    PlayerSavings saved = ps;
    Log::clear();
    VantrelGames::Save();
    EXPECT_EQ(logTexts(), std::vector<std::string>{"Saving"});
    relaunch();
    VantrelGames::Load();
    EXPECT_EQ(VantrelGames::ps, saved);
    // Compares the bits, so the result does not depend on how the record's own comparison treats
    // floats.
    EXPECT_EQ(std::memcmp(&VantrelGames::ps.lookspeed, &saved.lookspeed, sizeof(float)), 0);
}

TEST_F(VantrelGamesTest, UnknownMembersAreKeptThroughASaveAsTheyCameAndMissingOnesKeepTheirDefaults) {
    // What a newer build may have written: each member must come back byte for byte after it.
    struct Case {
        const char* member;
        const char* value;
    };
    // The values are ones that parsing and writing again would alter: 42.50 would lose its zero,
    // 1e2 its exponent, the escaped letter its escape, inner spaces would go, and the 30-digit
    // integer fits no 64-bit type. Keeping them therefore means keeping their source text.
    const Case cases[] = {
        {"coins", "99"},
        {"nested", R"({"a":[1,2],"b":{"c":null}})"},
        {"besttimes", R"({ "1" : 42.50 , "2": [1e2, -0.0] })"},
        {"name", R"("caf\u00e9 \"quoted\"")"},
        {"big", "123456789012345678901234567890"},
        {"flag", "false"},
        {"sp ace", "[]"},
    };
    // Spaces and a line break are put around colon and comma on purpose. Those are not part of a
    // value and need not be kept: the search below expects the name, a bare colon and then the
    // value.
    std::string text = "{";
    for (const Case& c : cases)
        text += std::string("\"") + c.member + "\" :\n " + c.value + " ,";
    text += R"("selectedgun":3,"lookspeed":0.9})";
    store().setString("playersavings", text);
    Log::clear();
    VantrelGames::Load();
    EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"});
    EXPECT_EQ(VantrelGames::ps.selectedgun, 3);
    EXPECT_EQ(VantrelGames::ps.lookspeed, 0.9f);
    EXPECT_EQ(VantrelGames::ps.selectedcolor2, 1);
    EXPECT_TRUE(VantrelGames::ps.audioenabled);
    EXPECT_EQ(VantrelGames::ps.mousesensitivity, 0.12f); // a record from before the member existed
    ASSERT_EQ(VantrelGames::extraMembers().size(), std::size(cases));
    // The first round saves what was read from the hand-made text, the second what Save itself
    // wrote, so a change that appears only on rewriting is caught too.
    for (int round = 0; round < 2; ++round) {
        // Saved, then loaded and saved again by a later launch: still there, in their order.
        VantrelGames::Save();
        const std::string saved = SettingsStore(m_dir).getString("playersavings");
        size_t last = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.member);
            // The name goes through dump() to get its quotes, and the value is searched for
            // unparsed.
            const size_t at = saved.find(nlohmann::json(c.member).dump() + ":" + c.value);
            ASSERT_NE(at, std::string::npos) << saved;
            // Rising positions prove the order. The first comparison, with 0, holds because the
            // text opens with a brace.
            EXPECT_GT(at, last);
            last = at;
        }
        EXPECT_NE(saved.find(R"("selectedgun":3)"), std::string::npos);
        // Raw values are placed between written members, so the result is checked to be valid JSON
        // as a whole.
        EXPECT_TRUE(nlohmann::json::accept(saved)) << saved;
        relaunch();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps.selectedgun, 3);
    }
}

TEST_F(VantrelGamesTest, ValuesThatMakeNoSenseKeepTheirDefaultWithOneLineNamingTheRange) {
    struct Case {
        const char* member;
        const char* value;
        const char* line; // the warning, after "Saved "
    };
    // These values fit the type of their member and fail only on its range; 18 and 10 are one past
    // the last colour and gun. Values of a wrong type have their own test below.
    const Case cases[] = {
        {"lookspeed", "3.4e38", "lookspeed: 3.4e+38 is out of range (0.125 to 1.225)"},
        {"lookspeed", "1e30", "lookspeed: 1e+30 is out of range (0.125 to 1.225)"},
        {"lookspeed", "0", "lookspeed: 0 is out of range (0.125 to 1.225)"},
        {"lookspeed", "-0.5", "lookspeed: -0.5 is out of range (0.125 to 1.225)"},
        {"lookspeed", "1.3", "lookspeed: 1.3 is out of range (0.125 to 1.225)"},
        {"selectedcolor1", "18", "selectedcolor1: 18 is out of range (0 to 17)"},
        {"selectedcolor2", "-1", "selectedcolor2: -1 is out of range (0 to 17)"},
        {"selectedgun", "10", "selectedgun: 10 is out of range (0 to 9)"},
        {"numoflevelcompletions", "-4", "numoflevelcompletions: -4 is out of range (0 to 2147483647)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + ": " + c.value);
        storeWithMember(c.member, c.value);
        Log::clear();
        VantrelGames::Load();
        // The whole record is compared, so the bad member must fall back without disturbing its
        // neighbours.
        EXPECT_EQ(VantrelGames::ps, progressWithDefault(c.member));
        EXPECT_EQ(logTexts(), (std::vector<std::string>{"Loading", std::string("Saved ") + c.line +
                                                                       "; using its default"}));
    }
    // The slider's own ends load as they are.
    for (const float end : {PlayerSavings::kLookSpeedMin, PlayerSavings::kLookSpeedMax}) {
        // Both ends belong to the range: each is saved, read back without a warning and compared
        // exactly.
        VantrelGames::ps = progress();
        VantrelGames::ps.lookspeed = end;
        VantrelGames::Save();
        relaunch();
        Log::clear();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps.lookspeed, end);
        EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"});
    }
}

TEST_F(VantrelGamesTest, ASaveNeverStoresAValueTheLoadWouldRefuse) {
    struct Case {
        const char* member;
        void (*spoil)(PlayerSavings&);
        const char* stored;
    };
    // The stored text shows the member's default and not the nearest allowed value: a lookspeed of
    // 0.01 becomes 0.43, not 0.125.
    const Case cases[] = {
        {"lookspeed", [](PlayerSavings& p) { p.lookspeed = 3.4e38f; }, R"("lookspeed":0.43)"},
        {"lookspeed", [](PlayerSavings& p) { p.lookspeed = 0.01f; }, R"("lookspeed":0.43)"},
        {"selectedgun", [](PlayerSavings& p) { p.selectedgun = 12; }, R"("selectedgun":0)"},
        {"selectedcolor2", [](PlayerSavings& p) { p.selectedcolor2 = 99; }, R"("selectedcolor2":1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        VantrelGames::ps = progress();
        c.spoil(VantrelGames::ps);
        Log::clear();
        VantrelGames::Save();
        const auto lines = logTexts();
        // One line is "Saving", the other names the member that was replaced.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find(std::string("Saved ") + c.member + ": "), std::string::npos) << lines[1];
        const std::string text = SettingsStore(m_dir).getString("playersavings");
        EXPECT_NE(text.find(c.stored), std::string::npos) << text;
        relaunch();
        Log::clear();
        VantrelGames::Load();
        // After a relaunch the load gives no warning, so the replacement was made in the stored
        // text and not just in memory.
        EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"});
    }
}

TEST_F(VantrelGamesTest, ASaveBeforeAnyLoadKeepsTheStoredProgress) {
    // A launch that skips the loading screen saves before anything has loaded the record.
    PlayerSavings stored = progress();
    stored.level1completed = true;
    stored.level3completed = true;
    stored.selectedgun = 7;
    struct Case {
        const char* name;
        void (*change)(PlayerSavings&); // what the game changed before its first save
        void (*expect)(PlayerSavings&); // the same change applied to the stored record
    };
    // A save before any load has to lay the changes over the stored record. In the colour case
    // memory holds selectedcolor1 9 and defaults elsewhere, while the store holds 4 and gun 7; the
    // outcome must be colour 9 with gun 7. Writing memory as it stands would reset the gun to 0.
    const Case cases[] = {
        {"nothing changed", [](PlayerSavings&) {}, [](PlayerSavings&) {}},
        {"a colour chosen", [](PlayerSavings& p) { p.selectedcolor1 = 9; },
         [](PlayerSavings& p) { p.selectedcolor1 = 9; }},
        {"a level completed", [](PlayerSavings& p) { p.level5completed = true; },
         [](PlayerSavings& p) { p.level5completed = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the full record on disk, then relaunches so that memory is back at the defaults and
        // nothing counts as loaded.
        VantrelGames::ps = stored;
        VantrelGames::Save();
        relaunch();
        c.change(VantrelGames::ps);
        VantrelGames::Save();
        PlayerSavings want = stored;
        c.expect(want);
        // Save also brings the merged values into memory, so the game goes on with the stored
        // progress.
        EXPECT_EQ(VantrelGames::ps, want);
        relaunch();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps, want);
    }
}

TEST_F(VantrelGamesTest, ANameLookedUpThatSeveralObjectsShareIsWarnedOnceWithTheirPaths) {
    engine::GameObject& first = scene().createObject("DLight");
    engine::GameObject& room = scene().createObject("Room");
    scene().createObject("DLight").transform().setParent(&room.transform());
    scene().createObject("Running");
    Log::clear();
    // The object at the root was created first and is the one returned; the second has the path
    // Room/DLight.
    EXPECT_EQ(VantrelGames::FindInActiveObjectByName("DLight"), &first);
    // The repeated lookup must stay silent, and so must the unique name after it: one line is
    // expected for all three calls.
    EXPECT_EQ(VantrelGames::FindInActiveObjectByName("DLight"), &first);
    EXPECT_NE(VantrelGames::FindInActiveObjectByName("Running"), nullptr);
    const auto lines = logTexts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("2 objects are named 'DLight' (DLight, Room/DLight)"), std::string::npos)
        << lines[0];
}

TEST_F(VantrelGamesTest, UnreadableTextGivesDefaultsOnceLoggedAndIsKeptThroughTheNextSave) {
    // Two texts are wrong as a whole, one cut off and one an array. The last has a number too
    // large even for a double, and then the good selectedgun beside it is given up as well. A
    // value such as 1e50, which a double can hold, costs only its own member in the next test.
    const char* cases[] = {R"({"selectedgun":3,)", R"({"lookspeed":"fast"})", "[1,2]", R"({"shadows":1})",
                           R"({"selectedgun":3,"lookspeed":1e400})"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // With the store emptied, the copy goes under the plain ".unreadable" key each time and
        // not under a numbered one.
        store().deleteAll();
        store().setString("playersavings", text);
        VantrelGames::ps.diamonds = 7;
        Log::clear();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps, PlayerSavings{});
        auto lines = logTexts();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Loading");
        EXPECT_EQ(store().getString("playersavings.unreadable"), text);
        VantrelGames::Save();
        // Save replaces the record's text, so the copy is what remains of the old content; it must
        // be on disk too.
        EXPECT_EQ(SettingsStore(m_dir).getString("playersavings.unreadable"), text);
    }
    // A second, different unreadable text does not overwrite the first one kept.
    store().setString("playersavings", "{oops");
    // The plain key still holds the last text of the loop, so this one gets the number 2.
    VantrelGames::Load();
    EXPECT_EQ(store().getString("playersavings.unreadable.2"), "{oops");
    // Empty text: defaults and one line, nothing worth keeping.
    store().deleteAll();
    store().setString("playersavings", "");
    Log::clear();
    VantrelGames::Load();
    EXPECT_EQ(VantrelGames::ps, PlayerSavings{});
    EXPECT_EQ(logTexts().size(), 2u);
    EXPECT_FALSE(store().hasKey("playersavings.unreadable"));
}

TEST_F(VantrelGamesTest, AMemberThatCannotBeReadKeepsItsDefaultAndEveryOtherMemberLoads) {
    struct Case {
        const char* member;
        const char* value;
    };
    // Each text is valid JSON whose value does not fit its member. 1e39 fits a double but exceeds
    // the largest float, about 3.4e38. 4294967296 is 2 to the power 32 and would become 0 if cut
    // to 32 bits, and the last number is one below the smallest 64-bit integer. The numbers 1 and
    // 1.5 are not taken as a boolean or rounded to an int, and quoted values are not converted.
    const Case cases[] = {
        {"lookspeed", "1e39"},          {"lookspeed", "1e50"},
        {"lookspeed", "null"},          {"diamonds", "1.5"},
        {"diamonds", "null"},           {"audioenabled", "\"false\""},
        {"highestscore", "4294967296"}, {"selectedgun", "\"3\""},
        {"level7completed", "1"},       {"numoflevelcompletions", "-9223372036854775809"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + ": " + c.value);
        const std::string text = storeWithMember(c.member, c.value);
        Log::clear();
        VantrelGames::Load();

        const PlayerSavings want = progressWithDefault(c.member);
        EXPECT_EQ(VantrelGames::ps, want);
        const auto lines = logTexts();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Loading");
        EXPECT_NE(lines[1].find(c.member), std::string::npos) << lines[1];
        // Loading writes nothing over the stored text; the next save replaces it with a readable one.
        EXPECT_EQ(store().getString("playersavings"), text);
        VantrelGames::Save();
        const std::string saved = store().getString("playersavings");
        EXPECT_EQ(saved.find("null"), std::string::npos) << saved;
        relaunch();
        Log::clear();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps, want);
        // The warning comes once: the save stored the default, so the next launch finds nothing to
        // report.
        EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"});
    }
}

// JSON has no notation for infinity or NaN. NaN needs care in a range check as well, since it is
// neither below the minimum nor above the maximum.
TEST_F(VantrelGamesTest, SaveNeverWritesANumberThatCannotBeReadBack) {
    const float cases[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (float bad : cases) {
        SCOPED_TRACE(bad);
        VantrelGames::ps = progress();
        VantrelGames::ps.lookspeed = bad;
        VantrelGames::Save();
        const std::string text = SettingsStore(m_dir).getString("playersavings");
        // The comma is part of the search, so 0.43 must be the whole number and not the start of a
        // longer one.
        EXPECT_NE(text.find(R"("lookspeed":0.43,)"), std::string::npos) << text;
        relaunch();
        Log::clear();
        VantrelGames::Load();
        PlayerSavings want = progress();
        want.lookspeed = 0.43f;
        EXPECT_EQ(VantrelGames::ps, want);
        EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"});
    }
}

/// Generation n of a record that a killed writer saves; every member follows from n.
PlayerSavings generationRecord(int n) {
    PlayerSavings ps;
    // The test reads n back from this member and works out the others from it, so members from two
    // different saves do not match. For n = 5 the record has 15 diamonds, firsttime false and gun
    // 5.
    ps.numoflevelcompletions = n;
    ps.diamonds = n * 3;
    ps.firsttime = n % 2 == 0;
    ps.level5completed = n % 3 == 0;
    ps.selectedgun = n % 10;
    ps.lookspeed = 0.25f + static_cast<float>(n % 1000) / 1000.0f;
    return ps;
}

TEST_F(VantrelGamesTest, AWriterKilledAtAnyMomentOfASaveLeavesAWholeRecord) {
    // Generation 0 is stored before the first writer starts, which matches the initial value of
    // last.
    VantrelGames::ps = generationRecord(0);
    VantrelGames::Save();
    // A fixed seed repeats the random draws; where in a save the kill lands still depends on
    // timing.
    std::mt19937 rng(1357);
    int last = 0, killedMidSave = 0;
    const int rounds = testing_support::killRounds(4);
    for (int round = 0; round < rounds; ++round) {
        // Save generation after generation until killed; tell the parent once the first is saved.
        const auto writer = testing_support::killWriterMidway(
            [&](const std::function<bool()>& ready) {
                // The writer begins like a new launch and continues from the generation on disk,
                // which the previous round stored in last. Its first save is therefore last + 1,
                // and ready() is called after that one alone.
                relaunch();
                VantrelGames::Load();
                for (int n = VantrelGames::ps.numoflevelcompletions + 1;; ++n) {
                    VantrelGames::ps = generationRecord(n);
                    VantrelGames::Save();
                    // A store still dirty after Save has not reached the disk. _exit ends the
                    // writer at once, without running the test program's exit handlers; the status
                    // tells the parent which step failed.
                    if (SettingsStore::main().dirty()) ::_exit(2); // the save failed
                    if (n == last + 1 && !ready()) ::_exit(3);
                }
            },
            rng, 4);
        ASSERT_TRUE(writer.started) << "the writer could not save (exit status " << writer.status << ")";
        // A temporary file left over shows that the kill fell inside a save. It is counted and not
        // required, because no round can be sure to hit that moment.
        if (std::filesystem::exists(m_dir + "/settings.json.tmp")) ++killedMidSave;

        relaunch();
        Log::clear();
        VantrelGames::Load();
        // Which generation survived is not known in advance; it must be complete and newer than
        // the last round's.
        const int n = VantrelGames::ps.numoflevelcompletions;
        EXPECT_EQ(VantrelGames::ps, generationRecord(n)) << "round " << round << ": a torn record";
        EXPECT_EQ(logTexts(), std::vector<std::string>{"Loading"}) << "round " << round;
        // The first save of the round had returned before the kill: it cannot be lost.
        EXPECT_GT(n, last) << "round " << round;
        last = n;
    }
    RecordProperty("killedMidSave", killedMidSave);
}

TEST_F(VantrelGamesTest, ColourAndGunNumbersOutsideTheirTablesFallBackToDefaults) {
    struct Case {
        int c1, c2, gun;
        int wantC1, wantC2, wantGun;
        size_t lines;
    };
    // Lines are 1 plus the number of values replaced. In the third case -1, 40 and 10 are all
    // outside, giving 0, 1, 0 and four lines; in the second only 18 is, giving two.
    const Case cases[] = {
        {17, 0, 9, 17, 0, 9, 1}, {18, 1, 0, 0, 1, 0, 2}, {-1, 40, 10, 0, 1, 0, 4}, {3, 2, -5, 3, 2, 0, 2}};
    for (const Case& c : cases) {
        store().setString("playersavings", "{\"selectedcolor1\":" + std::to_string(c.c1) +
                                               ",\"selectedcolor2\":" + std::to_string(c.c2) +
                                               ",\"selectedgun\":" + std::to_string(c.gun) + "}");
        Log::clear();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps.selectedcolor1, c.wantC1);
        EXPECT_EQ(VantrelGames::ps.selectedcolor2, c.wantC2);
        EXPECT_EQ(VantrelGames::ps.selectedgun, c.wantGun);
        EXPECT_EQ(logTexts().size(), c.lines); // "Loading" plus one line per replaced number
    }
}

TEST_F(VantrelGamesTest, AMouseSensitivityOutsideItsRangeLoadsAsTheDefault) {
    struct Case {
        const char* stored;
        float want;
        size_t lines;
    };
    // The range is 0.02 to 0.6 with both ends included; 0.019 is just below and gives 0.12. A
    // value outside is replaced by the default and not moved to the nearer end, so 250 does not
    // become 0.6.
    const Case cases[] = {{"0.02", 0.02f, 1}, {"0.6", 0.6f, 1}, {"0.3", 0.3f, 1}, {"0.019", 0.12f, 2},
                          {"0", 0.12f, 2},    {"-1", 0.12f, 2}, {"250", 0.12f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store().setString("playersavings",
                          std::string(R"({"selectedgun":4,"mousesensitivity":)") + c.stored + "}");
        Log::clear();
        VantrelGames::Load();
        EXPECT_EQ(VantrelGames::ps.mousesensitivity, c.want);
        // The member stored beside it is untouched by the replacement.
        EXPECT_EQ(VantrelGames::ps.selectedgun, 4);
        EXPECT_EQ(logTexts().size(), c.lines); // "Loading" plus the line naming the replaced value
    }
}

TEST_F(VantrelGamesTest, EveryLaunchStartsFromTheDefaultsAndUnsavedChangesAreLostOnLoad) {
    VantrelGames::currentlevel = 5;
    VantrelGames::scenetoload = "Level5Scene";
    // Save stores the record alone; the level and the scene to load are back at their launch
    // values after the relaunch.
    VantrelGames::Save();
    relaunch();
    EXPECT_EQ(VantrelGames::currentlevel, 1);
    EXPECT_EQ(VantrelGames::scenetoload, "MainMenuScene");
    EXPECT_EQ(VantrelGames::maxlevels, 7);
    VantrelGames::Load();
    VantrelGames::ps.lookspeed = 0.8f; // the slider writes only into memory
    VantrelGames::Load();              // the next pass through the loading screen
    EXPECT_EQ(VantrelGames::ps.lookspeed, 0.43f);
}

TEST_F(VantrelGamesTest, FindDeepChildComparesDirectChildrenFirstAndNeverTheParent) {
    engine::Scene& s = scene();
    // Creates an object and hangs it under the parent, if there is one. The order of the calls
    // matters, since the searches below depend on which child comes first.
    auto make = [&](const char* name, engine::GameObject* parent) -> engine::GameObject& {
        engine::GameObject& o = s.createObject(name);
        if (parent) o.transform().setParent(&parent->transform());
        return o;
    };
    engine::GameObject& root = make("X", nullptr); // same name as the target: never matched itself
    engine::GameObject& first = make("First", &root);
    engine::GameObject& second = make("X", &root);
    engine::GameObject& grand = make("X", &first);
    // The direct child wins over the deeper match, although that one lies below an earlier child.
    EXPECT_EQ(VantrelGames::FindDeepChild(&root.transform(), "X"), &second.transform());
    // Takes effect at once, so the next search no longer meets it; the reference must not be used
    // from here on.
    destroyImmediate(second);
    EXPECT_EQ(VantrelGames::FindDeepChild(&root.transform(), "X"), &grand.transform());
    // The whole subtree of the first child is searched before anything below the second.
    engine::GameObject& other = make("Other", &root);
    // This one lies at First/X/A/Deep, the other at Other/Deep. The deeper one is expected, which
    // a search level by level would not give.
    engine::GameObject& deepFirst = make("Deep", &make("A", &grand));
    make("Deep", &other);
    first.setActive(false); // inactive children count
    EXPECT_EQ(VantrelGames::FindDeepChild(&root.transform(), "Deep"), &deepFirst.transform());
    EXPECT_EQ(VantrelGames::FindDeepChild(&root.transform(), "Nothing"), nullptr);
}

TEST_F(VantrelGamesTest, FindInActiveObjectByNameFindsInactiveObjectsButNotHiddenOnes) {
    engine::GameObject& panel = scene().createObject("LevelEnd");
    panel.setActive(false);
    EXPECT_EQ(VantrelGames::FindInActiveObjectByName("LevelEnd"), &panel);
    // Names are compared with their case.
    EXPECT_EQ(VantrelGames::FindInActiveObjectByName("levelend"), nullptr);
    engine::GameObject& hidden = scene().createObject("Secret");
    // This object is active, so only its hide flag can keep it out of the result.
    hidden.setHideFlags(engine::HideFlags::HideInInspector);
    EXPECT_EQ(VantrelGames::FindInActiveObjectByName("Secret"), nullptr);
}

} // namespace

namespace {

// A record saved before best times existed loads and saves back to the same bytes; a best time, once
// set, is stored after the members that were there before and reads back as the same float.
TEST_F(VantrelGamesTest, BestTimesLeaveOlderRecordsByteForByteAndRoundTripOnceSet) {
    // Holds every member in the order Save writes them, which the comparison by bytes needs, but
    // no best times.
    const std::string older =
        R"({"firsttime":false,"diamonds":0,"highestscore":0,"numoflevelcompletions":4,"audioenabled":true,)"
        R"("shadows":true,"nicegraphics":false,"level1completed":true,"level2completed":true,"level3completed":false,)"
        R"("level4completed":false,"level5completed":false,"level6completed":false,"level7completed":false,)"
        R"("level8completed":false,"level9completed":false,"level10completed":false,"level11completed":false,)"
        R"("selectedcolor1":3,"selectedcolor2":7,"selectedgun":2,"lookspeed":0.7,"mousesensitivity":0.2})";
    store().setString("playersavings", older);
    VantrelGames::Load();
    VantrelGames::Save();
    // Best times that are not set must leave no trace in the text, not even a zero.
    EXPECT_EQ(SettingsStore(m_dir).getString("playersavings"), older);

    // 0 stands for no time yet, so the first finite offer is taken: 14.52014 is stored, 20 is
    // refused, and 12.25 replaces it.
    EXPECT_EQ(game::LevelProgress::bestTime(VantrelGames::ps, 2), 0.0f);
    EXPECT_TRUE(game::LevelProgress::offerTime(VantrelGames::ps, 2, 14.52014f));
    EXPECT_FALSE(game::LevelProgress::offerTime(VantrelGames::ps, 2, 20.0f)); // slower: kept
    EXPECT_FALSE(
        game::LevelProgress::offerTime(VantrelGames::ps, 2, 14.52014f)); // the same time is no new best
    EXPECT_TRUE(game::LevelProgress::offerTime(VantrelGames::ps, 2, 12.25f));
    // The record has members for levels 1 to 11, so level 12 is refused however good the time.
    EXPECT_FALSE(game::LevelProgress::offerTime(VantrelGames::ps, 12, 1.0f)); // no room in the record
    EXPECT_FALSE(game::LevelProgress::offerTime(VantrelGames::ps, 3, std::numeric_limits<float>::infinity()));
    VantrelGames::Save();
    const std::string saved = SettingsStore(m_dir).getString("playersavings");
    // The expected text is the old one without its closing brace, followed by the new member.
    // 12.25 is exact in binary, so its text is short and certain.
    EXPECT_EQ(saved, older.substr(0, older.size() - 1) + R"(,"level2besttime":12.25})");
    // Clears the time from memory, so the value checked below must come from the store.
    VantrelGames::ps = PlayerSavings{};
    VantrelGames::Load();
    EXPECT_EQ(game::LevelProgress::bestTime(VantrelGames::ps, 2), 12.25f);

    // A nonsense time in a hand-edited record counts as none.
    store().setString("playersavings", R"({"level3besttime":-4})");
    VantrelGames::Load();
    EXPECT_EQ(game::LevelProgress::bestTime(VantrelGames::ps, 3), 0.0f);
    // The negative time counts as none, so 30 is accepted as a first best and not compared with
    // -4.
    EXPECT_TRUE(game::LevelProgress::offerTime(VantrelGames::ps, 3, 30.0f));
}

TEST_F(VantrelGamesTest, AScenePassedByNameSetsTheLevelOnlyWhenItIsALevelOfTheRecord) {
    struct Case {
        const char* scene;
        int level; ///< 0: not a level, nothing changes
    };
    // The name must be exactly "Level", a number and "Scene". Refused are a leading zero, a sign,
    // a different case, text after the end, numbers outside 1 to 11, and one too large for a
    // 32-bit int. Level11Scene is accepted although maxlevels is 7: the members of the record set
    // the limit.
    for (const Case& c :
         {Case{"Level5Scene", 5}, Case{"Level1Scene", 1}, Case{"Level11Scene", 11}, Case{"Level12Scene", 0},
          Case{"Level0Scene", 0}, Case{"Level05Scene", 0}, Case{"LevelScene", 0}, Case{"Level-5Scene", 0},
          Case{"level5scene", 0}, Case{"Level5SceneCopy", 0}, Case{"MainMenuScene", 0},
          Case{"LoadingScene", 0}, Case{"Level99999999999Scene", 0}}) {
        // Without the reset, a level set by the case before would still be there when a name that
        // is no level is checked.
        VantrelGames::resetForLaunch();
        EXPECT_EQ(VantrelGames::levelOfScene(c.scene), c.level) << c.scene;
        VantrelGames::openedWithoutMenu(c.scene);
        // For a name that is no level, both statics must keep their launch values, 1 and the main
        // menu.
        EXPECT_EQ(VantrelGames::currentlevel, c.level ? c.level : 1) << c.scene;
        EXPECT_EQ(VantrelGames::scenetoload, c.level ? c.scene : "MainMenuScene") << c.scene;
    }
}

} // namespace
