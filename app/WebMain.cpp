// The game in a browser page: the browser owns the frame loop (one frame per animation frame), the
// settings store lives on IndexedDB, the assets come preloaded with the page, and the canvas is the
// screen. A probe answers the page's tests.
#include "app/Runner.h"
#include "engine/core/Time.h"
#include "engine/platform/PersistentStorage.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr const char* kSaveFolder = "/persist";

app::RunnerOptions g_options;
std::unique_ptr<app::GameSession> g_session;

void stop(const char* why) {
    emscripten_cancel_main_loop();
    // clang-format off
    EM_ASM({ Module.gwEnded = UTF8ToString($0); if (Module.onGameEnded) Module.onGameEnded(Module.gwEnded); }, why);
    // clang-format on
}

void frame() {
    if (!g_session) {
        if (!engine::PersistentStorage::ready()) return; // the saved record is not in yet
        int status = app::kExitOk;
        g_session = app::GameSession::start(g_options, status);
        if (!g_session) return stop("the game could not start");
        EM_ASM({ Module.gwReady = true; });
    }
    if (!g_session->frame()) {
        g_session.reset();
        stop("the game ended");
    }
}

// A phone leaves a page by hiding it, and may close it unasked: what the game has not saved yet is saved
// (and so written to the browser's storage) then.
EM_BOOL onVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden && g_session) engine::SettingsStore::saveMainIfDirty();
    return EM_FALSE;
}

engine::GameObject* findObject(const std::string& path) {
    engine::Scene* scene = engine::SceneManager::instance().activeScene();
    engine::GameObject* obj = scene ? scene->findByPath(path) : nullptr;
    return obj && obj->activeInHierarchy() ? obj : nullptr;
}

// The object's screen rectangle in fractions of the screen from its top left, or empty.
std::string screenRect(const std::string& path) {
    engine::GameObject* obj = findObject(path);
    auto* rect = obj ? obj->getComponent<engine::ui::RectTransform>() : nullptr;
    engine::ui::Rect r;
    if (!rect || !engine::ui::RectTransformUtility::screenRect(*rect, r)) return {};
    const float w = static_cast<float>(engine::ui::Screen::width());
    const float h = static_cast<float>(engine::ui::Screen::height());
    nlohmann::json out = {
        {"x", r.xMin() / w}, {"y", 1.0f - r.yMax() / h}, {"w", r.width / w}, {"h", r.height / h}};
    return out.dump();
}

// The words a text label shows, or empty.
std::string labelText(const std::string& path) {
    engine::GameObject* obj = findObject(path);
    auto* text = obj ? obj->getComponent<engine::ui::Text>() : nullptr;
    return text ? text->text : std::string();
}

std::string worldPosition(const std::string& path) {
    engine::GameObject* obj = findObject(path);
    if (!obj) return {};
    const engine::Vector3 p = obj->transform().position();
    return nlohmann::json::array({p.x, p.y, p.z}).dump();
}

} // namespace

/// The page's tests ask the running game: "scene", "frame", "rect:<object path>", "position:<object
/// path>", "text:<object path>". Unknown questions and objects answer "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* gw_probe(const char* query) {
    static std::string answer;
    const std::string q = query ? query : "";
    if (q == "scene")
        answer = engine::SceneManager::instance().activeSceneName();
    else if (q == "frame")
        answer = std::to_string(engine::Time::frameCount());
    else if (q.rfind("rect:", 0) == 0)
        answer = screenRect(q.substr(5));
    else if (q.rfind("position:", 0) == 0)
        answer = worldPosition(q.substr(9));
    else if (q.rfind("text:", 0) == 0)
        answer = labelText(q.substr(5));
    else
        answer.clear();
    return answer.c_str();
}

int main() {
    g_options.scene = "LoadingScene";
    g_options.assets = "/assets";
    g_options.settingsDir = kSaveFolder;
    // The window takes the canvas's page size; the drawing buffer follows it times the pixel ratio.
    double w = 0, h = 0;
    if (emscripten_get_element_css_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w >= 1 && h >= 1) {
        g_options.width = static_cast<int>(std::lround(w));
        g_options.height = static_cast<int>(std::lround(h));
    }
    engine::PersistentStorage::mount(kSaveFolder);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibilityChange);
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
