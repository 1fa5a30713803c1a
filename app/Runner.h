#pragma once
#include "app/RunnerOptions.h"
#include "app/Script.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class HeadlessGlContext;
class Scene;
class Window;
} // namespace engine

namespace app {

class BotPlayer;
class BotReferee;
class FrameMeter;

/// Exit statuses of the game binary.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,
    kExitBadFlag = 2,
    kExitBadScene = 3,
    kExitBadScript = 4,
    kExitNoDisplay = 5,
    kExitCheckFailed = 6, ///< a rule the random player's checks hold was broken
};

/// One run of the game, from its set-up to its last frame: runGame() loops over frame() itself, a browser
/// calls it from its own main loop. Everything lives here, not on a stack a browser unwinds.
class GameSession {
public:
    /// Sets the game up; null (with the exit status in `status`) when it cannot start.
    static std::unique_ptr<GameSession> start(const RunnerOptions& o, int& status);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;
    ~GameSession();

    /// Runs the next frame and the script actions due at it; false once the run is over.
    bool frame();
    /// The run's exit status (meaningful once frame() has returned false).
    int status() const { return m_status; }

private:
    explicit GameSession(const RunnerOptions& o);
    int setUp();
    void noteCrashContext();
    void keepBotScript();
    /// True when the frame about to run is the run's last: --frames ends it, or the script quits before the
    /// next.
    bool lastFrame() const;

    RunnerOptions m_o;
    std::vector<ScriptAction> m_script;
    std::ofstream m_dump;
    std::unique_ptr<engine::Window> m_window;
    std::unique_ptr<engine::HeadlessGlContext> m_offscreen;
    std::unique_ptr<FrameMeter> m_meter;
    std::unique_ptr<BotPlayer> m_bot;
    std::unique_ptr<BotReferee> m_referee;
    std::ofstream m_botScript; ///< what the bot does, as a script (--bot-script)
    long m_botActions = 0;
    std::chrono::steady_clock::time_point m_last;
    bool m_open = true;
    bool m_started = false;
    bool m_ended = false;
    bool m_sdl = false;
    long m_frame = 0;
    // The scene named in a crash report, looked up only when the active scene changes.
    const engine::Scene* m_contextScene = nullptr;
    std::string m_contextSceneName;
    size_t m_next = 0;
    int m_status = kExitOk;
};

/// Runs the game: a window, or headless for tests and automation, with an optional script and dump.
int runGame(const RunnerOptions& options);

} // namespace app
