#pragma once
// The kill-and-relaunch harness of the durability tests: a forked writer saves over and over and is killed
// with SIGKILL at a random moment, so that the next launch can check what it left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

/// Rounds of a kill test: `normal`, or GW_KILL_ROUNDS (at least `minimum`) for the long run.
inline int killRounds(int normal, int minimum = 1) {
    const char* env = std::getenv("GW_KILL_ROUNDS");
    const int asked = env ? std::atoi(env) : 0;
    return asked > 0 ? std::max(asked, minimum) : normal;
}

/// How a killed writer ended.
struct KilledWriter {
    bool started = false; ///< It signalled once before the kill (its first save had returned).
    int status = 0;       ///< Its wait status.
};

/// Forks a writer that runs `write(ready)` until it is killed; the writer calls `ready()` once its first
/// save has returned (false: the signal could not be sent) and `_exit`s with a code of its own when a save
/// fails. The parent waits for that signal, sleeps for the time it took times a random factor below
/// `spread` (so the kill lands anywhere within the next few saves), then kills and reaps the writer.
inline KilledWriter killWriterMidway(const std::function<void(const std::function<bool()>& ready)>& write,
                                     std::mt19937& rng, double spread) {
    KilledWriter result;
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "pipe() failed";
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork() failed";
        ::close(ready[0]);
        ::close(ready[1]);
        return result;
    }
    if (child == 0) {
        ::close(ready[0]);
        write([&] { return ::write(ready[1], "x", 1) == 1; });
        ::_exit(4); // a writer never stops by itself
    }
    ::close(ready[1]);
    char byte;
    result.started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const auto once = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(once * std::uniform_real_distribution<double>(0, spread)(rng));
    ::kill(child, SIGKILL);
    ::waitpid(child, &result.status, 0);
    return result;
}

} // namespace testing_support
