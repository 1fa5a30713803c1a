#pragma once
#include "app/RunnerOptions.h"

namespace app {

/// Exit statuses of the game binary.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,
    kExitBadFlag = 2,
    kExitBadScene = 3,
    kExitBadScript = 4,
    kExitNoDisplay = 5,
};

/// Runs the game: a window, or headless for tests and automation, with an optional script and dump.
int runGame(const RunnerOptions& options);

} // namespace app
