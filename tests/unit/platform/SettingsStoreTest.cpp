/*
 * Exercises a store of string settings kept in memory and written to one JSON file on request.
 * Most tests open a store on a fresh temporary folder, change it, save it, then read the file with
 * an independent parser or open a second store on it. Others put damaged, blocking or oversized
 * things in the way, or kill a writing process, and check that earlier contents survive. The main
 * store and the log are shared by the whole process, so tests reconfigure the one and clear the
 * other around their checks.
 */
#include "engine/platform/SettingsStore.h"

#include "KilledWriter.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Contents = std::map<std::string, std::string>;

// Returns an empty string for a missing file as well as for an empty one, so callers that care
// check existence separately. Binary mode keeps the bytes exact for comparison.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The store file read without the store: it must be one flat JSON object of strings.
std::optional<Contents> parseStoreFile(const std::string& path) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so
    // broken, empty and missing files all end in nullopt.
    const nlohmann::json doc = nlohmann::json::parse(readBytes(path), nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    Contents out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // One value of another type rejects the whole file rather than being skipped.
        if (!it.value().is_string()) return std::nullopt;
        out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

// Returns full paths in whatever order the directory yields them, so callers either expect a
// single match or sort what they read. The folder must exist, as the iterator throws otherwise.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) out.push_back(entry.path().string());
    }
    return out;
}

// Gives each test a folder of its own and puts the shared main store back to its default location
// afterwards.
class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "gw-settings-XXXXXX";
        // mkdtemp replaces the X characters in place, which is why the pattern is a mutable string
        // and is copied to m_dir only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        Log::clear();
    }
    void TearDown() override {
        // The main store is pointed away from the folder before the folder is deleted, so no later
        // test inherits a store on a missing path.
        SettingsStore::configure({});
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string storeFile() const { return m_dir + "/settings.json"; }

    std::string m_dir;
};

TEST_F(SettingsStoreTest, ValuesAndDefaults) {
    SettingsStore store(m_dir);
    EXPECT_FALSE(store.hasKey("playersavings"));
    EXPECT_EQ(store.getString("playersavings", "0"), "0");
    EXPECT_EQ(store.getString("missing"), "");
    EXPECT_EQ(store.getInt("missing"), 0);
    EXPECT_EQ(store.getInt("missing", 7), 7);
    EXPECT_EQ(store.getFloat("missing"), 0.0f);
    EXPECT_EQ(store.getFloat("missing", 1.5f), 1.5f);

    store.setString("name", "value");
    store.setString("empty", "");
    EXPECT_TRUE(store.hasKey("name"));
    // A key set to empty text is still present: reading it gives the empty text and not the
    // caller's default.
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("name", "other"), "value");
    EXPECT_EQ(store.getString("empty", "other"), "");
    store.setString("name", "second");
    EXPECT_EQ(store.getString("name"), "second");

    store.deleteKey("name");
    EXPECT_FALSE(store.hasKey("name"));
    EXPECT_EQ(store.getString("name", "gone"), "gone");
    EXPECT_TRUE(store.hasKey("empty"));
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("empty"));
}

TEST_F(SettingsStoreTest, IntsAndFloatsAreKeptAsText) {
    SettingsStore store(m_dir);
    store.setInt("int", -42);
    store.setFloat("lookspeed", 0.43f);
    store.setFloat("whole", 1.0f);
    store.setFloat("huge", 3.0e38f);
    EXPECT_EQ(store.getString("int"), "-42");
    // The text is short but must read back as the identical float, so 0.43f is kept as 0.43 and
    // not as the longer decimal expansion of its binary value.
    EXPECT_EQ(store.getString("lookspeed"), "0.43");
    EXPECT_EQ(store.getString("whole"), "1");
    EXPECT_EQ(store.getInt("int"), -42);
    EXPECT_EQ(store.getFloat("lookspeed"), 0.43f);
    EXPECT_EQ(store.getFloat("huge"), 3.0e38f);
    // Numbers carry no type of their own: a float stored as "1" can be read as an int, and the int
    // -42 as a float.
    EXPECT_EQ(store.getInt("whole"), 1);
    EXPECT_EQ(store.getFloat("int"), -42.0f);
    store.setFloat("nan", std::nanf(""));
    // NaN never equals itself, so this needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(store.getFloat("nan")));

    // Text that is not wholly a number reads as the default.
    for (const char* text : {"5.5", "abc", "", " 5", "5 ", "99999999999", "0x10"}) {
        // Nothing is truncated, trimmed or clamped: 5.5 does not become 5, spaces on either side
        // count as errors, 99999999999 does not fit an int, and 0x10 is not read as far as its
        // leading 0.
        store.setString("bad", text);
        EXPECT_EQ(store.getInt("bad", 7), 7) << '"' << text << '"';
    }
    for (const char* text : {"abc", "", "1.5f", "1,5"}) {
        // A valid start is not enough: 1.5f has a letter left over and 1,5 a comma, so both give
        // the default.
        store.setString("bad", text);
        EXPECT_EQ(store.getFloat("bad", 7.0f), 7.0f) << '"' << text << '"';
    }
}

TEST_F(SettingsStoreTest, ReopeningReadsWhatWasSavedAndNothingElse) {
    // These entries need escaping or care in JSON: quotes, backslashes, control characters, an
    // empty key and multi-byte UTF-8.
    const Contents saved = {
        {"playersavings", R"({"firsttime":true,"lookspeed":0.43})"},
        {"quotes \" and \\ slashes", "line\nbreak\ttab"},
        {"", "empty key"},
        {"unicode", "Gr\xC3\xBC\xC3\x9F"
                    "e \xE2\x9C\x93"},
        {"zero", "0"},
    };
    {
        SettingsStore store(m_dir);
        for (const auto& [key, value] : saved)
            store.setString(key, value);
        EXPECT_FALSE(fs::exists(storeFile())) << "a set must not write";
        ASSERT_TRUE(store.save());
        // These two changes come after the save and the store is then destroyed while dirty. The
        // file must still equal the saved contents, which shows that destruction does not write.
        store.setString("unsaved", "lost");
        store.deleteKey("zero");
    }
    EXPECT_EQ(parseStoreFile(storeFile()), saved);
    SettingsStore reopened(m_dir);
    // Loading from disk does not count as a change.
    EXPECT_FALSE(reopened.dirty());
    for (const auto& [key, value] : saved)
        EXPECT_EQ(reopened.getString(key, "missing"), value) << key;
    EXPECT_FALSE(reopened.hasKey("unsaved"));
}

TEST_F(SettingsStoreTest, SaveIfDirtyWritesOnlyAfterAChange) {
    SettingsStore store(m_dir);
    // With nothing to write the call still reports success, so true does not mean that a file
    // exists.
    EXPECT_TRUE(store.saveIfDirty());
    EXPECT_FALSE(fs::exists(storeFile()));
    store.setString("a", "1");
    EXPECT_TRUE(store.dirty());
    EXPECT_TRUE(store.saveIfDirty());
    EXPECT_FALSE(store.dirty());
    ASSERT_TRUE(fs::exists(storeFile()));

    // With the file removed behind its back, a write would bring it back.
    fs::remove(storeFile());
    store.setString("a", "1"); // same value
    store.deleteKey("missing");
    // Neither setting an equal value nor deleting an absent key makes the store dirty.
    EXPECT_FALSE(store.dirty());
    EXPECT_TRUE(store.saveIfDirty());
    EXPECT_FALSE(fs::exists(storeFile()));

    store.setInt("a", 2);
    EXPECT_TRUE(store.saveIfDirty());
    EXPECT_EQ(parseStoreFile(storeFile()), (Contents{{"a", "2"}}));
}

TEST_F(SettingsStoreTest, UnreadableFileIsMovedAsideWithItsBytesAndTheStoreStartsEmpty) {
    // Covers broken syntax, an empty file, valid JSON of the wrong shape, and raw bytes. The last
    // string needs its explicit length of 10 because it begins with a zero byte, which would
    // otherwise end it at once.
    const std::string cases[] = {
        "{not json",
        "",
        "[\"a\", \"b\"]",
        "\"just text\"",
        R"({"a": "1", "b": 5})",
        R"({"a": {"nested": "x"}})",
        std::string("{\"a\": \"\xFF\xFE\"}"), // not UTF-8
        std::string("\0\x01\x02 binary", 10),
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        // A folder per case keeps the count of files set aside at one.
        const std::string dir = m_dir + "/case" + std::to_string(n++);
        fs::create_directory(dir);
        writeBytes(dir + "/settings.json", bytes);
        Log::clear();

        SettingsStore store(dir);
        // Two of the cases do contain a key "a", one of them with a valid string beside a bad
        // number; nothing is salvaged from such a file.
        EXPECT_FALSE(store.hasKey("a")) << bytes;
        EXPECT_FALSE(fs::exists(dir + "/settings.json")) << bytes;
        const auto aside = filesStartingWith(dir, "settings.json.unreadable-");
        ASSERT_EQ(aside.size(), 1u) << bytes;
        EXPECT_EQ(readBytes(aside[0]), bytes);
        const auto lines = Log::drain();
        ASSERT_EQ(lines.size(), 1u) << bytes;
        // The log line has to name the new path, so that the old bytes can be found again.
        EXPECT_NE(lines[0].text.find(aside[0]), std::string::npos) << lines[0].text;

        // The next save makes a fresh file and leaves the kept one alone.
        store.setString("a", "fresh");
        ASSERT_TRUE(store.save());
        EXPECT_EQ(parseStoreFile(dir + "/settings.json"), (Contents{{"a", "fresh"}}));
        EXPECT_EQ(readBytes(aside[0]), bytes);
    }
}

TEST_F(SettingsStoreTest, UnreadableFilesInTheSameSecondAreAllKept) {
    for (const char* bytes : {"first!", "second!", "third!"}) {
        writeBytes(storeFile(), bytes);
        // Opening alone moves the file aside. Three openings in a row usually fall within one
        // second, so a name built only from whole seconds would repeat and overwrite an earlier
        // file.
        SettingsStore store(m_dir);
    }
    std::vector<std::string> kept;
    for (const std::string& path : filesStartingWith(m_dir, "settings.json.unreadable-"))
        kept.push_back(readBytes(path));
    // Directory order is unspecified, so the contents are sorted before the comparison.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first!", "second!", "third!"}));
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFileIsIgnoredAndRemoved) {
    {
        SettingsStore store(m_dir);
        store.setString("a", "old");
        ASSERT_TRUE(store.save());
    }
    // Stands for a write cut short: the JSON ends inside a string. The store must keep to the
    // complete file and drop this one without setting it aside as unreadable.
    writeBytes(storeFile() + ".tmp", R"({"a": "half writ)");
    SettingsStore store(m_dir);
    EXPECT_EQ(store.getString("a"), "old");
    EXPECT_FALSE(fs::exists(storeFile() + ".tmp"));
    EXPECT_TRUE(filesStartingWith(m_dir, "settings.json.unreadable-").empty());
}

TEST_F(SettingsStoreTest, SaveMakesMissingFoldersAndReportsFailure) {
    SettingsStore nested(m_dir + "/deeper/still");
    nested.setString("a", "1");
    ASSERT_TRUE(nested.save());
    EXPECT_EQ(parseStoreFile(m_dir + "/deeper/still/settings.json"), (Contents{{"a", "1"}}));

    // A regular file where the folder should be: the save fails, says so, and keeps the change.
    writeBytes(m_dir + "/blocker", "x");
    SettingsStore blocked(m_dir + "/blocker/sub");
    blocked.setString("a", "1");
    // Cleared after the store is built, so the one line counted below comes from the failed save.
    Log::clear();
    EXPECT_FALSE(blocked.save());
    // Staying dirty lets a later saveIfDirty try again.
    EXPECT_TRUE(blocked.dirty());
    const auto lines = Log::drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("could not save"), std::string::npos) << lines[0].text;

    SettingsStore memoryOnly("");
    memoryOnly.setString("a", "1");
    // A store held only in memory reports a failed save but goes on serving its values.
    EXPECT_FALSE(memoryOnly.save());
    EXPECT_EQ(memoryOnly.getString("a"), "1");
}

TEST_F(SettingsStoreTest, MainStoreLivesInTheConfiguredFolderElseThePreferencesFolder) {
    SettingsStore::configure(m_dir + "/a");
    SettingsStore::main().setString("k", "in a");
    EXPECT_EQ(SettingsStore::main().directory(), m_dir + "/a");
    EXPECT_TRUE(SettingsStore::saveMainIfDirty());
    EXPECT_EQ(parseStoreFile(m_dir + "/a/settings.json"), (Contents{{"k", "in a"}}));

    SettingsStore::configure(m_dir + "/b");
    // Configuring another folder replaces the contents of the main store; going back to the first
    // folder reads its file again.
    EXPECT_FALSE(SettingsStore::main().hasKey("k"));
    SettingsStore::configure(m_dir + "/a");
    EXPECT_EQ(SettingsStore::main().getString("k"), "in a");

    // SDL's preferences folder follows XDG_DATA_HOME on Linux.
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may become invalid once setenv changes the variable.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", (m_dir + "/xdg").c_str(), 1);
    // Has to follow the setenv call, and the store has to be used before the variable is restored,
    // so that the preferences folder is looked up under the temporary one.
    SettingsStore::configure({});
    SettingsStore::main().setString("k", "prefs");
    EXPECT_TRUE(SettingsStore::saveMainIfDirty());
    if (previous)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    // Checked after the variable is back to its old value: the path stays as it was when the store
    // was set up.
    EXPECT_EQ(SettingsStore::main().filePath(), m_dir + "/xdg/VantrelGames/Gatewalker/settings.json");
    EXPECT_EQ(parseStoreFile(m_dir + "/xdg/VantrelGames/Gatewalker/settings.json"),
              (Contents{{"k", "prefs"}}));
}

// Every generation's contents differ in every value, so a file mixing two generations shows.
TEST_F(SettingsStoreTest, AStoreFileThatIsNotARegularFileIsRefusedWithoutBlocking) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"directory", [](const std::string& path) { fs::create_directory(path); }},
        {"link to a fifo",
         [](const std::string& path) {
             // The pipe's own name does not begin with the prefix counted below, so only the moved
             // link is found.
             ASSERT_EQ(::mkfifo((path + ".pipe").c_str(), 0600), 0);
             fs::create_symlink(path + ".pipe", path);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = m_dir + "/case" + std::to_string(n++);
        fs::create_directory(dir);
        c.make(dir + "/settings.json");
        Log::clear();
        // Opened on another thread, so that a store that blocks fails here instead of hanging the run.
        auto opened = std::async(std::launch::async, [&] { return std::make_unique<SettingsStore>(dir); });
        // Opening a FIFO for reading normally waits for a writer, so a store that opens it plainly
        // would never return.
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Unblock the reader so the test can end, then fail.
            const int fd = ::open((dir + "/settings.json").c_str(), O_WRONLY | O_NONBLOCK);
            // Opening the write end succeeds only if a reader holds the pipe, and it releases that
            // reader; closing it then gives end of file. Without this the wait below, and the
            // future's destructor, could hang.
            if (fd >= 0) ::close(fd);
            opened.wait();
            ADD_FAILURE() << "opening the store blocked";
            continue;
        }
        auto store = opened.get();
        EXPECT_EQ(filesStartingWith(dir, "settings.json.unreadable-").size(), 1u);
        const auto lines = Log::drain();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("not a regular file"), std::string::npos) << lines[0].text;
        store->setString("a", "1");
        ASSERT_TRUE(store->save());
        EXPECT_EQ(parseStoreFile(dir + "/settings.json"), (Contents{{"a", "1"}}));
    }
}

TEST_F(SettingsStoreTest, AMainStoreInMemoryReadsAndWritesNoFile) {
    SettingsStore::configure(m_dir);
    SettingsStore::main().setString("a", "1");
    ASSERT_TRUE(SettingsStore::main().save());
    SettingsStore::configureInMemory();
    EXPECT_EQ(SettingsStore::main().directory(), "");
    // Values of the earlier folder store do not carry over into the one in memory.
    EXPECT_FALSE(SettingsStore::main().hasKey("a"));
    SettingsStore::main().setString("a", "2");
    EXPECT_FALSE(SettingsStore::main().save());
    // The file still holds the value 1 from before the switch, not the 2 set in memory.
    EXPECT_EQ(parseStoreFile(storeFile()), (Contents{{"a", "1"}}));
    // Configuring a folder again leaves memory-only behind.
    SettingsStore::configure(m_dir);
    EXPECT_EQ(SettingsStore::main().getString("a"), "1");
}

// Builds contents that can be recomputed from n alone, about 200 KB in 400 long values. For n = 1,
// key2 is 500 times 'd' followed by "1". The letters repeat every 26 generations, but the number
// at the end keeps the values different. n must not be negative, or the letter leaves the range a
// to z.
Contents generation(int n) {
    Contents c{{"generation", std::to_string(n)}};
    for (int i = 0; i < 400; ++i)
        c["key" + std::to_string(i)] =
            std::string(500, static_cast<char>('a' + (n + i) % 26)) + std::to_string(n);
    return c;
}

TEST_F(SettingsStoreTest, KilledDuringFlushesLeavesTheOldOrTheNewContents) {
    {
        SettingsStore store(m_dir);
        for (const auto& [key, value] : generation(0))
            store.setString(key, value);
        // Gives the first round a complete file to start from.
        ASSERT_TRUE(store.save());
    }
    // The fixed seed gives the same sequence of random numbers on each run.
    std::mt19937 rng(20240611);
    int lastGeneration = 0, killedMidFlush = 0;
    const int rounds = testing_support::killRounds(12, 12);
    for (int round = 0; round < rounds; ++round) {
        // Flush the next generation over and over until killed; tell the parent after the first.
        const auto child = testing_support::killWriterMidway(
            [&](const std::function<bool()>& ready) {
                SettingsStore store(m_dir);
                // Carries on from the generation on disk: if that is 4, the first flush writes 5.
                int n = store.getInt("generation", -1);
                for (bool first = true;; first = false) {
                    store.deleteAll();
                    for (const auto& [key, value] : generation(++n))
                        store.setString(key, value);
                    // _exit ends the child without running the test framework's or the parent's
                    // cleanup code in it. The codes 2 and 3 tell a failed save from a failed
                    // signal to the parent.
                    if (!store.save()) ::_exit(2);
                    if (first && !ready()) ::_exit(3);
                }
            },
            rng, 3);
        ASSERT_TRUE(child.started) << "the child could not flush (exit status " << child.status << ")";
        // The child's loop has no normal end, so a child that started must have died by a signal.
        ASSERT_TRUE(WIFSIGNALED(child.status));

        // A temporary file left behind shows that the kill came during a flush. This has to be
        // looked at before a store is opened on the folder, since opening removes the file.
        if (fs::exists(storeFile() + ".tmp")) ++killedMidFlush;
        // Read directly and not through a store, which would move a damaged file aside and start
        // empty.
        const std::optional<Contents> onDisk = parseStoreFile(storeFile());
        ASSERT_TRUE(onDisk.has_value()) << "round " << round << ": the store file does not parse";
        const int n = std::atoi(onDisk->at("generation").c_str());
        // The file names its own generation, so the full expected contents can be rebuilt and
        // compared; one value from another generation is enough to fail.
        EXPECT_EQ(*onDisk, generation(n)) << "round " << round << ": a torn file";
        // The child's first flush had returned before the kill, so it must be on disk at least.
        EXPECT_GT(n, lastGeneration) << "round " << round;
        lastGeneration = n;

        // Opening here also clears the temporary file away before the next round.
        SettingsStore reopened(m_dir);
        EXPECT_EQ(reopened.getInt("generation"), n);
        EXPECT_FALSE(fs::exists(storeFile() + ".tmp"));
    }
    EXPECT_TRUE(filesStartingWith(m_dir, "settings.json.unreadable-").empty());
    // Recorded and not asserted, because where a kill lands depends on timing.
    RecordProperty("killedMidFlush", killedMidFlush);
}

TEST(SettingsStoreBlocked, ThingsInTheWayOfTheTemporaryFileAreMovedAsideAndSavingGoesOn) {
    struct Case {
        const char* name;
        // Puts an obstacle at the temporary file's path; "outside" is a file that must remain
        // untouched.
        void (*block)(const std::string& temp, const std::string& outside);
        bool whenOpened; // in the way already when the store opens, or only once it saves
        bool keptAside;  // a folder is kept beside the store; a link just goes
    };
    const Case cases[] = {
        {"an empty folder at open", [](const std::string& t, const std::string&) { fs::create_directory(t); },
         true, true},
        {"a folder with files, at save",
         [](const std::string& t, const std::string&) {
             fs::create_directories(t + "/inner");
             writeBytes(t + "/inner/note.txt", "kept");
         },
         false, true},
        // A link there must not send the store's bytes to what it points at.
        {"a link to another file, at save",
         [](const std::string& t, const std::string& outside) { fs::create_symlink(outside, t); }, false,
         false},
        {"a link to a folder, at open",
         [](const std::string& t, const std::string& outside) {
             // The link's target is the folder that holds the store itself, so following the link
             // while removing it would destroy the test's own files.
             fs::create_symlink(fs::path(outside).parent_path(), t);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pattern = testing::TempDir() + "gw-settings-blocked-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const std::string dir = pattern;
        const std::string temp = dir + "/settings.json.tmp";
        const std::string outside = dir + "/outside.txt";
        writeBytes(outside, "not the store's");
        Log::clear();
        // The obstacle appears either before the store opens or after, when only the save can
        // still deal with it.
        if (c.whenOpened) c.block(temp, outside);
        SettingsStore store(dir);
        if (!c.whenOpened) c.block(temp, outside);
        // The first save may meet the obstacle; the next two show that saving keeps working
        // afterwards.
        for (int save = 1; save <= 3; ++save) {
            store.setInt("saves", save);
            EXPECT_TRUE(store.save()) << "save " << save;
        }
        EXPECT_EQ(SettingsStore(dir).getInt("saves"), 3);
        EXPECT_EQ(readBytes(outside), "not the store's");
        // symlink_status looks at the link itself, so a link left in place is noticed whatever it
        // points at.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
        // A folder is kept, contents and all, beside the store, with one line.
        const auto aside = filesStartingWith(dir, "settings.json.tmp.unreadable-");
        const bool folder = c.keptAside;
        EXPECT_EQ(aside.size(), folder ? 1u : 0u);
        EXPECT_EQ(Log::pending().size(), folder ? 1u : 0u);
        // Only the folder made at save time has a file inside; the other one was empty.
        if (folder && !c.whenOpened) {
            EXPECT_EQ(readBytes(aside.at(0) + "/inner/note.txt"), "kept");
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

TEST_F(SettingsStoreTest, AStoreIsNeverWrittenLargerThanItsReadLimit) {
    // Values whose pretty form passes the limit while their compact form fits, and values past it anyway.
    struct Case {
        const char* name;
        size_t values; // this many values of `size` bytes
        size_t size;
        bool saved; // written (compact), else refused with the old file left as it was
    };
    // 16 MiB, the same 16777216 bytes that the refusal message names.
    const size_t limit = 16u * 1024u * 1024u;
    // In the first case the compact form is about 16.1 million bytes, leaving some 3 bytes per
    // value for layout before the limit. In the second, the quotes and key push a value of exactly
    // the limit over it. In the third, 40 values of 1/32 of the limit make 1.25 times the limit.
    const Case cases[] = {
        {"pretty past the limit, compact within", 200000, 68, true},
        {"one value at the limit", 1, limit, false},
        {"many values past the limit", 40, limit / 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so each case starts with just the small store written
        // next.
        fs::remove(storeFile());
        {
            SettingsStore before(m_dir);
            before.setString("playersavings", "{\"level1completed\":true}");
            ASSERT_TRUE(before.save());
        }
        const std::string old = readBytes(storeFile());
        // This store loads the small file first, so a successful save contains the old key along
        // with the new values.
        SettingsStore store(m_dir);
        for (size_t i = 0; i < c.values; ++i)
            store.setString("k" + std::to_string(i), std::string(c.size, 'x'));
        Log::clear();
        EXPECT_EQ(store.save(), c.saved);
        const std::string bytes = readBytes(storeFile());
        // Holds in both outcomes: a smaller new file, or the old one left alone.
        EXPECT_LE(bytes.size(), limit);
        if (c.saved) {
            EXPECT_EQ(Log::pending().size(), 0u);
        } else {
            // A refused save must leave the earlier file identical byte for byte, with a single
            // line giving the reason.
            EXPECT_EQ(bytes, old);
            ASSERT_EQ(Log::pending().size(), 1u);
            EXPECT_NE(Log::pending()[0].text.find("over the 16777216-byte limit"), std::string::npos)
                << Log::pending()[0].text;
        }
        // Whatever is on disk reads back whole at the next start.
        Log::clear();
        SettingsStore reread(m_dir);
        EXPECT_EQ(Log::pending().size(), 0u);
        // Present either way: carried into the new file when the save succeeds, or still in the
        // old file when it is refused.
        EXPECT_EQ(reread.getString("playersavings"), "{\"level1completed\":true}");
        if (c.saved) {
            EXPECT_EQ(reread.getString("k0").size(), c.size);
        }
        EXPECT_TRUE(filesStartingWith(m_dir, "settings.json.unreadable").empty());
    }
}

} // namespace
