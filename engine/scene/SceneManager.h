#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Scene;
class SceneBuilder;

/// Progress of an asynchronous scene load. Progress runs from 0 to 0.9 while the scene is built and
/// becomes 1 (done) when it has been switched in. With activation held back it stays at 0.9.
class AsyncOperation {
public:
    float progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    /// Set false to hold the finished scene at 0.9 until it is set true again.
    bool allowSceneActivation = true;
    /// Empty unless the load failed (then isDone() is true and the old scene stays).
    const std::string& error() const { return m_error; }

private:
    friend class SceneManager;
    std::string m_name;
    std::unique_ptr<SceneBuilder> m_builder;
    std::unique_ptr<Scene> m_ready;
    float m_progress = 0.0f;
    bool m_done = false;
    bool m_started = false;
    std::string m_error;
};

/// Owns the open scene and switches scenes. Scenes are found by name in assets/scenes/NAME.json, or
/// by a file path (anything ending in ".json").
class SceneManager {
public:
    static SceneManager& instance();

    /// The open scene, or null before the first load.
    Scene* activeScene() const { return m_active.get(); }
    /// Name of the open scene ("" when none).
    std::string activeSceneName() const;

    /// Builds the scene now and switches it in at the end of the current frame (at once when called
    /// outside a frame). A file with an error is refused, logged, and the open scene stays.
    bool loadScene(const std::string& nameOrPath, std::string* error = nullptr);
    /// Builds the scene over the next frames (a few objects a frame), then switches it in.
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& nameOrPath);
    /// Switches to a scene built in code, at once (tests).
    Scene& setActiveScene(std::unique_ptr<Scene> scene);
    /// Makes an empty running scene the open one, at once (tests, tools).
    Scene& createScene(const std::string& name);
    /// Closes the open scene and drops pending loads.
    void unloadAll();

    /// Called by the frame loop around each frame.
    void beginFrame() { m_inFrame = true; }
    void endFrame();

    /// Every loaded object of the open scene, then of the asset store's templates, active or not;
    /// objects with hide flags only when asked.
    std::vector<GameObject*> allLoadedObjects(bool includeHidden) const;

    /// Top-level objects an asynchronous load builds per frame.
    static constexpr int kObjectsPerFrame = 4;

private:
    bool readScene(const std::string& nameOrPath, std::string& name, std::string& display, std::string& text,
                   std::string& error) const;
    void switchTo(std::unique_ptr<Scene> scene);
    void advanceAsync();

    std::unique_ptr<Scene> m_active;
    std::unique_ptr<Scene> m_pending;
    std::vector<std::shared_ptr<AsyncOperation>> m_async;
    bool m_inFrame = false;
};

} // namespace engine
