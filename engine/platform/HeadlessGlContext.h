#pragma once
#include "engine/platform/GlContext.h"

#include <memory>
#include <string>

namespace engine {

/// An OpenGL ES 3 context with no display: EGL on Mesa's surfaceless platform, drawing into a framebuffer
/// object that stands for the screen (RGBA8 colour, 24-bit depth, 8-bit stencil). Owned by its creator.
class HeadlessGlContext final : public GlContext {
public:
    /// Makes a context with a screen of width x height pixels and makes it current. On failure returns null
    /// and, when `error` is given, writes the reason there.
    static std::unique_ptr<HeadlessGlContext> create(int width, int height, std::string* error = nullptr);
    ~HeadlessGlContext() override;

    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

    bool makeCurrent() override;
    void present() override;
    unsigned screenFramebuffer() const override;
    int width() const override;
    int height() const override;
    bool headless() const override { return true; }
    std::string rendererName() const override;

    /// Remakes the screen framebuffer at a new size (its contents are lost). Sizes below 1 become 1.
    void resize(int width, int height);

private:
    struct Impl;
    explicit HeadlessGlContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
