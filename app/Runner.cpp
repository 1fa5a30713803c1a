/*
 * Runs the game from parsed options to exit status. Setup registers the types, reads the script,
 * opens the dump file, attaches a window or an offscreen GL context and loads the first scene.
 * Each turn of the main loop applies the script actions that have come due and runs one Runtime
 * frame, which reaches back through hooks that capture runGame's locals. A fatal setup error
 * returns an exit code at once, while a quit, a closed window, the frame limit or a failed action
 * leads to the final dump and the teardown.
 */
#include "app/Runner.h"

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
#include "engine/platform/SettingsStore.h"
#include "engine/platform/HeadlessGlContext.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Screen.h"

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

// /proc/self/exe is Linux's link to the running binary; where it cannot be read, the current
// directory stands in.
std::filesystem::path executableDir() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

// Builds one JSON object for a dump, written as one line. Without an active scene "objects" is an
// empty array, and "measure" appears only when a meter exists.
nlohmann::json dumpLine(const FrameMeter* meter) {
    engine::SceneManager& scenes = engine::SceneManager::instance();
    nlohmann::json line = nlohmann::json::object();
    line["frame"] = engine::Time::frameCount();
    line["time"] = engine::detail::floatJson(engine::Time::time());
    line["scene"] = scenes.activeSceneName();
    line["objects"] = scenes.activeScene() ? engine::dumpObjects(*scenes.activeScene()) : nlohmann::json::array();
    line["static"] = engine::dumpStatics();
    nlohmann::json log = nlohmann::json::array();
    for (const engine::LogLine& l : engine::Log::drain()) log.push_back(l.text);
    line["log"] = log;
    nlohmann::json sections = engine::dumpSections();
    // Sections land beside the runner's own keys, so a section called "log" or "time" would
    // replace the entry set above.
    for (auto it = sections.begin(); it != sections.end(); ++it) line[it.key()] = it.value();
    if (meter) line["measure"] = meter->json();
    return line;
}

int fail(int code, const std::string& reason) {
    std::cerr << "gatewalker: " << reason << "\n";
    return code;
}

} // namespace

// The script is parsed and the dump file opened before a window or scene exists, so a bad one ends
// the run without starting either.
int runGame(const RunnerOptions& o) {
    registerAllTypes();
    // Headless runs keep stderr for the one-line failure reason; the log goes to the dump and --log.
    engine::Log::setEcho(!o.headless);
    if (!o.log.empty() && !engine::Log::setFile(o.log)) return fail(kExitBadFlag, "cannot write the log file '" + o.log + "'");
    if (o.seed) engine::Random::setSeed(*o.seed);
    engine::Application::setHeadless(o.headless);
    engine::SettingsStore::configure(o.settingsDir);
    std::filesystem::path assets = o.assets.empty() ? executableDir() / "assets" : std::filesystem::path(o.assets);
    if (!std::filesystem::is_directory(assets)) return fail(kExitBadFlag, "no assets folder at '" + assets.string() + "'");
    engine::AssetStore::setMainRoot(assets);
    engine::Shader::setAssetsFolder(assets.string());
    // The interface lays out for this size where no GL context reports one.
    engine::ui::Screen::setFallbackSize(o.width, o.height);

    std::vector<ScriptAction> script;
    if (!o.script.empty()) {
        std::string error;
        auto loaded = loadScript(o.script, error);
        if (!loaded) return fail(kExitBadScript, error);
        script = std::move(*loaded);
    }
    std::ofstream dump;
    if (!o.dump.empty()) {
        // Append mode keeps the lines of an earlier run in the same file.
        dump.open(o.dump, std::ios::app);
        if (!dump) return fail(kExitBadFlag, "cannot write the dump file '" + o.dump + "'");
    }

    // Headless runs play into OpenAL Soft's null device unless told otherwise: no sound card is touched,
    // and runs behave the same on machines with and without one.
    if (o.headless) setenv("ALSOFT_DRIVERS", "null", 0);
    // At most one of these is set. Both stay null when a headless run gets no GL context; the loop
    // still runs, with no endDraw hook.
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::HeadlessGlContext> offscreen;
    if (o.headless) {
        // Headless runs still draw (screenshots, frame figures) where EGL is available.
        std::string error;
        offscreen = engine::HeadlessGlContext::create(o.width, o.height, &error);
        if (offscreen)
            engine::Graphics::attach(*offscreen);
        else
            engine::Log::warning("no headless GL context (" + error + "); frames run without drawing");
    } else {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(kExitNoDisplay, std::string("no display: ") + SDL_GetError());
        engine::WindowSettings ws;
        ws.width = o.width;
        ws.height = o.height;
        std::string error;
        window = engine::Window::create(ws, &error);
        if (!window) return fail(kExitNoDisplay, "cannot open a window: " + error);
        engine::Graphics::attach(*window);
    }

    engine::SceneManager& scenes = engine::SceneManager::instance();
    std::string sceneError;
    if (!scenes.loadScene(o.scene, &sceneError)) return fail(kExitBadScene, sceneError);

    bool open = true;
    engine::Runtime& runtime = engine::Runtime::instance();
    engine::Runtime::Hooks hooks;
    hooks.pollInput = [&] {
        // The pump stands left of && so that events are taken even after open turned false, and a
        // later true cannot set it again.
        if (window) open = engine::pumpSdlEvents(window->width(), window->height()) && open;
        engine::Input::beginFrame(engine::Time::deltaTime());
    };
    if (window)
        hooks.endDraw = [&] { window->present(); };
    else if (offscreen)
        // Without a flush the software driver keeps every frame's draws queued until exit.
        hooks.endDraw = [&] { offscreen->present(); };
    runtime.setHooks(hooks);

    int status = kExitOk;
    // Index of the first action not yet applied. It only moves forward, which relies on loadScript
    // returning the actions sorted by frame.
    size_t next = 0;
    std::unique_ptr<FrameMeter> meter = o.measure ? std::make_unique<FrameMeter>(o.frames) : nullptr;
    auto last = std::chrono::steady_clock::now();
    for (long frame = 1; open && !engine::Application::quitRequested(); ++frame) {
        // Tested before the actions: with --frames 3 an action for frame 4 is not applied, and
        // with --frames 0 no frame runs and no action is applied.
        if (o.frames >= 0 && frame > o.frames) break;
        bool quit = false;
        // The <= lets actions for frame 0 run together with those for frame 1. A quit at frame 3
        // leaves the loop before that frame runs, so two frames were run.
        for (; next < script.size() && script[next].frame <= frame; ++next) {
            std::string error;
            auto outcome = applyAction(script[next], error);
            if (!outcome) {
                status = kExitBadScript;
                std::cerr << "gatewalker: " << error << "\n";
                quit = true;
                break;
            }
            if (outcome->dump && dump.is_open()) dump << dumpLine(meter.get()).dump() << "\n";
            if (!outcome->screenshot.empty()) {
                std::string error;
                if (!engine::Graphics::saveScreenshot(outcome->screenshot, &error))
                    engine::Log::warning("screenshot '" + outcome->screenshot + "' failed: " + error);
            }
            if (outcome->quit) {
                quit = true;
                break;
            }
        }
        if (quit) break;
        float dt;
        if (o.dt) {
            dt = *o.dt;
        } else {
            // The first frame's dt is the time since just before the loop, so loading does not
            // count.
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        if (meter) meter->beginFrame();
        runtime.frame(dt);
        if (meter) meter->endFrame();
    }
    // A stream never opened still tests true: without --dump, build no dump at all.
    if (dump.is_open()) dump << dumpLine(meter.get()).dump() << "\n";
    if (meter) std::cout << "gatewalker: " << meter->summary() << std::endl;
    runtime.setHooks({}); // they hold this function's locals
    engine::SettingsStore::saveMainIfDirty();
    // Scenes go while audio and graphics are still up, the GL context is destroyed after Graphics
    // lets go of it, and SDL_Quit follows once the window object is gone.
    scenes.unloadAll();
    engine::Audio::closeDevice();
    engine::Graphics::detach();
    offscreen.reset();
    window.reset();
    if (!o.headless) SDL_Quit();
    return status;
}

} // namespace app
