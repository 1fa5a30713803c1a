#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    testing::InitGoogleTest(&argc, argv);
    engine::setAssertHandler(&failTest);
    engine::Log::setEcho(false);
    return RUN_ALL_TESTS();
}
