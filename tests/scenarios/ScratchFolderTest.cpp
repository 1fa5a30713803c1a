// Runs of one test that share a temporary folder (two ctest runs of a build, a repeat beside a full run)
// each keep their own scratch folder: the same tests started side by side all pass.
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ScratchFolderTest, TheSameTestsRunSideBySideInOneTemporaryFolderAllPass) {
    // Tests whose dumps and stores live in scratch folders; each is run three times at once.
    const char* const filters[] = {
        "GunTest.SettingsApplyAtStartAndEachToggleAppliesAndSaves",
        "RunnerTest.AScriptedRunDumpsTheSceneAndRepeatsExactly",
    };
    const fs::path shared = testing_support::scratchPath("shared_tmp");
    fs::remove_all(shared);
    fs::create_directories(shared);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        std::string cmd;
        for (int copy = 0; copy < 3; ++copy) {
            const fs::path out = shared / ("out" + std::to_string(copy) + ".txt");
            cmd += "( TEST_TMPDIR=" + shared.string() + " " + self + " --gtest_filter=" + filter + " >" +
                   out.string() + " 2>&1 || echo failed >" +
                   (shared / ("failed" + std::to_string(copy))).string() + " ) & ";
        }
        cmd += "wait";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        for (int copy = 0; copy < 3; ++copy) {
            const fs::path failed = shared / ("failed" + std::to_string(copy));
            EXPECT_FALSE(fs::exists(failed)) << "copy " << copy << " failed; its output is in "
                                             << (shared / ("out" + std::to_string(copy) + ".txt"));
            fs::remove(failed);
        }
    }
    if (!HasFailure()) fs::remove_all(shared);
}

} // namespace
