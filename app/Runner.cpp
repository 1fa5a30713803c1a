#include "app/Runner.h"

#include "app/BotPlayer.h"
#include "app/BotReferee.h"
#include "app/Registration.h"
#include "app/RunnerMeasure.h"
#include "app/Script.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/SdlEvents.h"
#include "engine/platform/Application.h"
#include "engine/platform/CrashReport.h"
#include "engine/platform/HeadlessGlContext.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Screen.h"
#include "game/state/VantrelGames.h"

#include <SDL.h>

#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace app {
namespace {

constexpr const char* kLoadingScene = "LoadingScene";

// /proc/self/exe is Linux's link to the running binary; where it cannot be read, the current
// directory stands in.
std::filesystem::path executableDir() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

nlohmann::json dumpLine(const FrameMeter* meter) {
    engine::SceneManager& scenes = engine::SceneManager::instance();
    nlohmann::json line = nlohmann::json::object();
    line["frame"] = engine::Time::frameCount();
    line["time"] = engine::detail::floatJson(engine::Time::time());
    line["scene"] = scenes.activeSceneName();
    line["objects"] =
        scenes.activeScene() ? engine::dumpObjects(*scenes.activeScene()) : nlohmann::json::array();
    line["static"] = engine::dumpStatics();
    nlohmann::json log = nlohmann::json::array();
    for (const engine::LogLine& l : engine::Log::drain())
        log.push_back(l.text);
    line["log"] = log;
    nlohmann::json sections = engine::dumpSections();
    for (auto it = sections.begin(); it != sections.end(); ++it)
        line[it.key()] = it.value();
    if (meter) line["measure"] = meter->json();
    return line;
}

// A problem that does not stop the run: in the log (so in the dump) and on stderr, where a headless run
// that keeps neither still shows it.
void warn(bool headless, const std::string& what) {
    engine::Log::warning(what);
    if (headless) std::cerr << "gatewalker: " << what << "\n";
}

int fail(int code, const std::string& reason) {
    std::cerr << "gatewalker: " << reason << "\n";
    return code;
}

} // namespace

GameSession::GameSession(const RunnerOptions& o) : m_o(o) {}

std::unique_ptr<GameSession> GameSession::start(const RunnerOptions& o, int& status) {
    std::unique_ptr<GameSession> session(new GameSession(o));
    status = session->setUp();
    if (status != kExitOk) return nullptr;
    return session;
}

int GameSession::setUp() {
    const RunnerOptions& o = m_o;
    registerAllTypes();
    // Headless runs keep stderr for the one-line failure reason; the log goes to the dump and --log.
    engine::Log::setEcho(!o.headless);
    engine::Log::setVerbose(o.verbose);
    if (!o.log.empty() && !engine::Log::setFile(o.log))
        return fail(kExitBadFlag, "cannot write the log file '" + o.log + "'");
    if (o.seed) engine::Random::setSeed(*o.seed);
    if (o.msaa) engine::Graphics::setAntiAliasing(*o.msaa);
    engine::Application::setHeadless(o.headless);
    engine::SettingsStore::configure(o.settingsDir);
    std::filesystem::path assets =
        o.assets.empty() ? executableDir() / "assets" : std::filesystem::path(o.assets);
    if (!std::filesystem::is_directory(assets))
        return fail(kExitBadFlag, "no assets folder at '" + assets.string() + "'");
    engine::AssetStore::setMainRoot(assets);
    engine::Shader::setAssetsFolder(assets.string());
    // The interface lays out for this size where no GL context reports one.
    engine::ui::Screen::setFallbackSize(o.width, o.height);
    engine::ui::Screen::setDensity(o.density.value_or(1.0f));

    if (!o.script.empty()) {
        std::string error;
        auto loaded = loadScript(o.script, error);
        if (!loaded) return fail(kExitBadScript, error);
        m_script = std::move(*loaded);
        // A run of F frames never reaches an action of a later frame: say so rather than skip it unseen.
        for (const ScriptAction& a : m_script)
            if (o.frames >= 0 && a.frame > o.frames)
                warn(o.headless, "script '" + o.script + "' action " + std::to_string(a.index) + " (" +
                                     a.kind + ") is at frame " + std::to_string(a.frame) +
                                     ", past the run's last frame " + std::to_string(o.frames) +
                                     "; it never runs");
    }
    if (!o.dump.empty()) {
        m_dump.open(o.dump, std::ios::app);
        if (!m_dump) return fail(kExitBadFlag, "cannot write the dump file '" + o.dump + "'");
    }

    // Headless runs play into OpenAL Soft's null device unless told otherwise: no sound card is touched,
    // and runs behave the same on machines with and without one.
    if (o.headless) setenv("ALSOFT_DRIVERS", "null", 0);
    if (o.headless) {
        // Headless runs still draw (screenshots, frame figures) where EGL is available.
        std::string error;
        m_offscreen = engine::HeadlessGlContext::create(o.width, o.height, &error);
        if (m_offscreen)
            engine::Graphics::attach(*m_offscreen);
        else
            engine::Log::warning("no headless GL context (" + error + "); frames run without drawing");
        // Scripted mouse and pad input takes SDL's own event path, so the event queue runs here too (a
        // script's virtual pad starts the pads; one plugged into the machine never joins in).
        m_sdl = SDL_Init(SDL_INIT_EVENTS) == 0;
    } else {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return fail(kExitNoDisplay, std::string("no display: ") + SDL_GetError());
        m_sdl = true;
        engine::WindowSettings ws;
        ws.width = o.width;
        ws.height = o.height;
        std::string error;
        m_window = engine::Window::create(ws, &error);
        if (!m_window) return fail(kExitNoDisplay, "cannot open a window: " + error);
        engine::Graphics::attach(*m_window);
        if (!o.density) engine::ui::Screen::setDensity(m_window->density());
        std::string padError;
        if (!engine::startGamepads(false, &padError)) engine::Log::warning("no gamepads: " + padError);
    }

    game::VantrelGames::newRecordShadows =
        engine::Graphics::available() && !engine::Graphics::softwareRasteriser();

    engine::SceneManager& scenes = engine::SceneManager::instance();
    // A launch straight into a level or the menu reads the saved record as the loading screen would, so
    // that the scene shows the player's choices and its first save keeps their progress.
    const std::string opened = std::filesystem::path(o.scene).stem().string();
    if (opened != kLoadingScene) game::VantrelGames::Load();
    // And a level opened so knows which one it is, as if the menu's Play had opened it.
    game::VantrelGames::openedWithoutMenu(opened);
    std::string sceneError;
    if (!scenes.loadScene(o.scene, &sceneError)) return fail(kExitBadScene, sceneError);

    engine::Runtime::Hooks hooks;
    hooks.pollInput = [this] {
        if (m_window)
            m_open = engine::pumpSdlEvents(m_window->width(), m_window->height()) && m_open;
        else if (m_sdl)
            m_open =
                engine::pumpSdlEvents(engine::ui::Screen::width(), engine::ui::Screen::height()) && m_open;
        // A page's pixel ratio changes with the browser's zoom and a move to another screen.
        if (m_window && !m_o.density) engine::ui::Screen::setDensity(m_window->density());
        engine::Input::beginFrame(engine::Time::deltaTime());
    };
    if (m_window)
        hooks.endDraw = [this] { m_window->present(); };
    else if (m_offscreen)
        // Without a flush the software driver keeps every frame's draws queued until exit.
        hooks.endDraw = [this] { m_offscreen->present(); };
    engine::Runtime::instance().setHooks(hooks);

    if (o.measure) m_meter = std::make_unique<FrameMeter>(o.frames);
    if (o.bot) m_bot = std::make_unique<BotPlayer>(o.seed.value_or(1));
    if (o.bot || o.check) m_referee = std::make_unique<BotReferee>();
    if (o.bot && !o.botScript.empty()) {
        m_botScript.open(o.botScript, std::ios::trunc);
        if (!m_botScript) return fail(kExitBadFlag, "cannot write the bot's script '" + o.botScript + "'");
    }
    m_last = std::chrono::steady_clock::now();
    m_started = true;
    return kExitOk;
}

bool GameSession::frame() {
    if (m_ended) return false;
    ++m_frame;
    bool quit = !m_open || engine::Application::quitRequested() || (m_o.frames >= 0 && m_frame > m_o.frames);
    for (; !quit && m_next < m_script.size() && m_script[m_next].frame <= m_frame; ++m_next) {
        std::string error;
        auto outcome = applyAction(m_script[m_next], error);
        if (!outcome) {
            m_status = kExitBadScript;
            std::cerr << "gatewalker: " << error << "\n";
            quit = true;
            break;
        }
        if (outcome->dump && m_dump.is_open()) m_dump << dumpLine(m_meter.get()).dump() << "\n";
        if (!outcome->screenshot.empty()) {
            std::string shotError;
            if (!engine::Graphics::saveScreenshot(outcome->screenshot, &shotError))
                warn(m_o.headless, "screenshot '" + outcome->screenshot + "' failed: " + shotError);
        }
        if (outcome->quit) quit = true;
    }
    if (!quit && m_bot)
        for (const ScriptAction& a : m_bot->actions(m_frame)) {
            std::string error;
            // The bot aims only at what is on screen, so its actions always apply.
            if (!applyAction(a, error)) engine::Log::error("the bot's action failed: " + error);
            if (m_botScript.is_open()) {
                // One action a line, flushed, so that a run that crashes still leaves its actions.
                m_botScript << (m_botActions++ ? ",\n  " : "[\n  ") << a.fields.dump();
                m_botScript.flush();
            }
        }
    if (quit) {
        m_ended = true;
        return false;
    }
    float dt;
    if (m_o.dt) {
        dt = *m_o.dt;
    } else {
        auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<float>(now - m_last).count();
        m_last = now;
    }
    noteCrashContext();
    if (m_meter && lastFrame()) {
        // The last frame counts its fragments rather than being timed: counting changes what a frame costs.
        engine::Graphics::setFragmentCounting(true);
        engine::Runtime::instance().frame(dt);
        engine::Graphics::setFragmentCounting(false);
        const double pixels = static_cast<double>(std::max(1, engine::Graphics::screenWidth())) *
                              static_cast<double>(std::max(1, engine::Graphics::screenHeight()));
        m_meter->setFragmentsPerPixel(static_cast<double>(engine::Graphics::lastFrame().shadedFragments) /
                                      pixels);
        return true;
    }
    if (m_meter) m_meter->beginFrame();
    engine::Runtime::instance().frame(dt);
    if (m_meter) m_meter->endFrame();
    if (m_referee) {
        if (auto broken = m_referee->check(m_frame)) {
            std::cerr << "gatewalker: check failed in frame " << m_frame << " of "
                      << engine::SceneManager::instance().activeSceneName() << ": " << *broken << "\n";
            m_status = kExitCheckFailed;
            m_ended = true;
            return false;
        }
        // Without a dump nothing else drains the log, and a long run must not keep every line.
        if (!m_dump.is_open()) engine::Log::drain();
    }
    return true;
}

void GameSession::keepBotScript() {
    if (!m_botScript.is_open()) return;
    m_botScript << (m_botActions ? "\n]\n" : "[]\n");
    m_botScript.close();
}

bool GameSession::lastFrame() const {
    if (m_o.frames > 0 && m_frame == m_o.frames) return true;
    for (std::size_t i = m_next; i < m_script.size() && m_script[i].frame <= m_frame + 1; ++i)
        if (m_script[i].kind == "quit") return true;
    return false;
}

void GameSession::noteCrashContext() {
    engine::SceneManager& scenes = engine::SceneManager::instance();
    if (scenes.activeScene() != m_contextScene) {
        m_contextScene = scenes.activeScene();
        m_contextSceneName = scenes.activeSceneName();
    }
    char context[128];
    std::snprintf(context, sizeof context, "frame %ld of scene %s", m_frame, m_contextSceneName.c_str());
    engine::setCrashContext(context);
}

GameSession::~GameSession() {
    if (!m_started) return; // a set-up that failed said why and left the rest to the process's exit
    engine::setCrashContext("the shutdown");
    keepBotScript();
    // A stream never opened still tests true: without --dump, build no dump at all.
    if (m_dump.is_open()) m_dump << dumpLine(m_meter.get()).dump() << "\n";
    if (m_meter) std::cout << "gatewalker: " << m_meter->summary() << std::endl;
    engine::Runtime::instance().setHooks({}); // they hold this session
    engine::SettingsStore::saveMainIfDirty();
    engine::SceneManager::instance().unloadAll();
    engine::Audio::closeDevice();
    engine::Graphics::detach();
    m_offscreen.reset();
    m_window.reset();
    engine::detachVirtualGamepad();
    if (m_sdl) SDL_Quit();
}

int runGame(const RunnerOptions& o) {
    int status = kExitOk;
    auto session = GameSession::start(o, status);
    if (!session) return status;
    while (session->frame()) {
    }
    status = session->status();
    session.reset();
    return status;
}

} // namespace app
