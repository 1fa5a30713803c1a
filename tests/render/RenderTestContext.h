#pragma once
// One headless GL context for the whole test executable, made on first use and attached to Graphics.
#include "engine/platform/HeadlessGlContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace gwtest {

inline std::string assetsFolder() {
    const char* env = std::getenv("GW_ASSETS");
    return env ? env : "assets";
}

/// The shared context; null (with the reason in `error`) when EGL cannot make one.
inline engine::HeadlessGlContext* renderContext(std::string* error = nullptr) {
    static std::string failure;
    static std::unique_ptr<engine::HeadlessGlContext> context = [] {
        auto c = engine::HeadlessGlContext::create(64, 64, &failure);
        if (c) engine::Graphics::attach(*c);
        engine::Shader::setAssetsFolder(assetsFolder());
        return c;
    }();
    if (error) *error = failure;
    return context.get();
}

/// Fixture for tests that draw: a headless screen of the given size, cleared state.
class RenderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_context = renderContext(&error);
        ASSERT_NE(m_context, nullptr) << error;
        m_context->makeCurrent();
        m_context->resize(64, 64);
        // Start with clean frame figures.
        engine::Graphics::endFrame();
        engine::Graphics::endFrame();
    }
    void TearDown() override { engine::Graphics::endFrame(); }

    engine::HeadlessGlContext* m_context = nullptr;
};

} // namespace gwtest
