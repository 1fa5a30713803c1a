/*
 * Starts the program from the command line: flags become options, options go to the game runner,
 * and the runner's result becomes the exit status.
 */
#include "app/Runner.h"
#include "app/RunnerOptions.h"
#include "engine/platform/CrashReport.h"

#include <iostream>

int main(int argc, char** argv) {
    // Installed before the flags are parsed, so that a crash during parsing is reported too, under
    // the start-up context.
    engine::installCrashReport();
    engine::setCrashContext("the start-up");
    std::string error;
    auto options = app::parseOptions(argc, argv, error);
    if (!options) {
        std::cerr
            << "gatewalker: " << error << "\n"
            << "usage: gatewalker [--headless] [--size WxH] [--scene NAME|FILE] [--frames N] [--dt SECONDS]\n"
               "                  [--seed N] [--script FILE] [--dump FILE] [--log FILE] [--settings-dir "
               "DIR]\n"
               "                  [--assets DIR] [--measure] [--msaa SAMPLES] [--bot] [--check] "
               "[--bot-script FILE] [--density D] [--verbose]\n";
        // Wrong flags end the program before the game runs, with a status of their own that
        // calling scripts can test.
        return app::kExitBadFlag;
    }
    return app::runGame(*options);
}
