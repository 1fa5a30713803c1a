#pragma once
// A small context for scene tests: a fresh open scene, assets from a test folder, a zeroed clock.
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

/// Folder of the test's own data (the CMake source folder of the test executable).
inline std::string testData(const std::string& relative = "") {
#ifdef GW_TEST_DATA_DIR
    std::string root = GW_TEST_DATA_DIR;
#else
    std::string root = ".";
#endif
    return root + (relative.empty() ? "" : "/" + relative);
}

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AssetStore::setMainRoot(testData("data"));
        engine::Runtime::instance().reset();
        engine::Log::clear();
        m_scene = &engine::SceneManager::instance().createScene("Test");
    }
    void TearDown() override {
        engine::SceneManager::instance().unloadAll();
        engine::AssetStore::main().clear();
    }
    engine::Scene& scene() { return *engine::SceneManager::instance().activeScene(); }
    void runFrames(int n, float dt = 0.02f) { engine::Runtime::instance().runFrames(n, dt); }

    engine::Scene* m_scene = nullptr;
};

} // namespace testing_support
