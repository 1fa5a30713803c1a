/*
 * Turns a scene name or file path into a running scene and replaces the open one. Immediate and
 * asynchronous loads both read their text through readScene and build with SceneBuilder, and every
 * path that opens a scene ends in switchTo. During a frame a finished immediate load waits in
 * m_pending until endFrame, which otherwise moves the oldest asynchronous load one step on. A load
 * that fails leaves m_active untouched.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

SceneManager& SceneManager::instance() {
    static SceneManager manager;
    return manager;
}

std::string SceneManager::activeSceneName() const {
    return m_active ? m_active->name() : std::string();
}

bool SceneManager::readScene(const std::string& nameOrPath, std::string& name, std::string& display,
                             std::string& text, std::string& error) const {
    // The size test keeps a bare ".json" out of the file branch; it falls to the name checks and
    // is refused for its leading dot. A path such as "levels/A.json" gives the scene name "A".
    bool isFile = nameOrPath.size() > 5 && nameOrPath.ends_with(".json");
    if (isFile) {
        name = std::filesystem::path(nameOrPath).stem().string();
        display = nameOrPath;
        std::string why;
        if (!readDataFile(nameOrPath, text, why)) {
            error =
                "scene file '" + nameOrPath + "' " + (why == "not found" ? why : "cannot be read: " + why);
            return false;
        }
        return true;
    }
    // A plain name is pasted into a path below, so separators and a leading dot are refused to
    // keep the lookup directly inside scenes/.
    if (nameOrPath.empty() || nameOrPath.find_first_of("/\\") != std::string::npos ||
        nameOrPath.starts_with(".")) {
        error = "'" + nameOrPath + "' is not a scene name";
        return false;
    }
    name = nameOrPath;
    display = "assets/scenes/" + nameOrPath + ".json";
    std::string why;
    auto t = AssetStore::main().readText("scenes/" + nameOrPath + ".json", why);
    if (!t) {
        error = "scene '" + nameOrPath + "' not found (" + display + ")";
        return false;
    }
    text = std::move(*t);
    return true;
}

bool SceneManager::loadScene(const std::string& nameOrPath, std::string* errorOut) {
    std::string name, display, text, error;
    std::unique_ptr<Scene> scene;
    if (readScene(nameOrPath, name, display, text, error)) {
        SceneBuilder builder(AssetStore::main(), display, name);
        if (builder.begin(text)) scene = builder.finish();
        if (!scene) error = builder.error();
    }
    if (!scene) {
        Log::error(error);
        if (errorOut) *errorOut = error;
        return false;
    }
    // Switching in mid-frame would tear down the open scene while the frame still works on it. A
    // second load in the same frame replaces the first, which then never starts running.
    if (m_inFrame)
        m_pending = std::move(scene);
    else
        switchTo(std::move(scene));
    return true;
}

// Only queues the request: advanceAsync opens the file later, so a bad name shows up in the
// operation's error() and not here. The queue and the caller share the operation.
std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const std::string& nameOrPath) {
    auto op = std::make_shared<AsyncOperation>();
    op->m_name = nameOrPath;
    m_async.push_back(op);
    return op;
}

// The scene must not be null: switchTo starts it and the result is dereferenced.
Scene& SceneManager::setActiveScene(std::unique_ptr<Scene> scene) {
    switchTo(std::move(scene));
    return *m_active;
}

Scene& SceneManager::createScene(const std::string& name) {
    return setActiveScene(std::make_unique<Scene>(name));
}

void SceneManager::unloadAll() {
    m_async.clear();
    m_pending.reset();
    // Runs while m_active still points at the scene, as in switchTo, so callbacks can still look
    // it up.
    if (m_active) m_active->shutdown();
    m_active.reset();
}

void SceneManager::switchTo(std::unique_ptr<Scene> scene) {
    // The old scene's objects get their disable and destroy callbacks before the new scene wakes, while
    // it is still the open scene for any search they make.
    if (m_active) m_active->shutdown();
    m_active.reset();
    m_active = std::move(scene);
    m_active->startRunning();
}

// Does one step per call: read and parse, then build a batch, then finish. With 10 top-level
// objects and batches of 4, progress goes 0, 0.36, 0.72, 0.9; the fifth call finishes the scene
// and, if activation is allowed, switches it in at once.
void SceneManager::advanceAsync() {
    if (m_async.empty()) return;
    // Loads run one at a time, in the order they were asked for.
    AsyncOperation& op = *m_async.front();
    if (!op.m_started) {
        op.m_started = true;
        std::string name, display, text;
        if (readScene(op.m_name, name, display, text, op.m_error)) {
            op.m_builder = std::make_unique<SceneBuilder>(AssetStore::main(), display, name);
            if (!op.m_builder->begin(text)) op.m_error = op.m_builder->error();
        }
    } else if (!op.m_ready && op.m_builder) {
        if (op.m_builder->built() < op.m_builder->total()) {
            if (!op.m_builder->buildNext(kObjectsPerFrame)) op.m_error = op.m_builder->error();
        } else {
            op.m_ready = op.m_builder->finish();
            if (!op.m_ready) op.m_error = op.m_builder->error();
        }
    }
    // A non-empty m_error is how each step above reports failure. The erase may free the
    // operation, so op is not touched after it.
    if (!op.m_error.empty()) {
        Log::error(op.m_error);
        op.m_done = true;
        op.m_builder.reset();
        m_async.erase(m_async.begin());
        return;
    }
    if (op.m_builder) {
        int total = op.m_builder->total();
        op.m_progress =
            op.m_ready || total == 0 ? 0.9f : 0.9f * static_cast<float>(op.m_builder->built()) / total;
    }
    if (op.m_ready && op.allowSceneActivation) {
        // The queue may hold the last reference, and op is still written after the erase, so this
        // copy keeps it alive.
        auto keep = m_async.front();
        m_async.erase(m_async.begin());
        switchTo(std::move(op.m_ready));
        op.m_builder.reset();
        op.m_progress = 1.0f;
        op.m_done = true;
    }
}

// A pending immediate load uses up this frame's turn; asynchronous loads go on at the next frame's
// end.
void SceneManager::endFrame() {
    m_inFrame = false;
    if (m_pending) {
        switchTo(std::move(m_pending));
        return;
    }
    advanceAsync();
}

// The pointers are borrowed and last only as long as their scenes keep the objects.
std::vector<GameObject*> SceneManager::allLoadedObjects(bool includeHidden) const {
    std::vector<GameObject*> out;
    auto add = [&](const Scene& s) {
        for (auto& o : s.objects())
            if (includeHidden || !any(o->hideFlags())) out.push_back(o.get());
    };
    if (m_active) add(*m_active);
    add(AssetStore::main().templateScene());
    return out;
}

} // namespace engine
