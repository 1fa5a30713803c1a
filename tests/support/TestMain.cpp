#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {
// An engine assertion fails the running test instead of aborting the executable.
void failTest(const char* message, const char* file, int line) {
    ADD_FAILURE_AT(file, line) << message;
    throw std::runtime_error(message);
}
} // namespace

int main(int argc, char** argv) {
    // Tests never reach a real sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // ctest runs a test per core already: Mesa's software renderer must not start a thread per core in
    // each of them as well, or the machine drowns in threads that wait for each other. Games the tests
    // start inherit it.
    setenv("LP_NUM_THREADS", "1", 0);
    // Scratch files in the build folder: two checkouts testing on one machine never share a run folder.
    std::error_code ignored;
    std::filesystem::create_directories(GW_TEST_TMPDIR, ignored);
    setenv("TEST_TMPDIR", GW_TEST_TMPDIR, 0);
    testing::InitGoogleTest(&argc, argv);
    engine::setAssertHandler(&failTest);
    engine::Log::setEcho(false);
    return RUN_ALL_TESTS();
}
