#pragma once
#include <string>

namespace engine {

/// A current OpenGL ES 3.0 context and the framebuffer that stands for the screen. Implemented by an SDL2
/// window (desktop, Android) and by a headless EGL context (tests, the runner's --headless mode), so the
/// renderer runs the same code on both. Owned by the app or the test; the renderer only borrows it.
class GlContext {
public:
    virtual ~GlContext() = default;

    /// Makes this context current on the calling thread. False when the driver refuses.
    virtual bool makeCurrent() = 0;
    /// Shows the finished frame (swaps buffers; headless: finishes the GL work).
    virtual void present() = 0;
    /// GL name of the framebuffer that the screen cameras draw into (0 for a window's own surface).
    virtual unsigned screenFramebuffer() const = 0;
    /// Size of the screen framebuffer, in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// True when there is no window: nothing is shown, pixels are only read back.
    virtual bool headless() const = 0;
    /// The GL_RENDERER text, for logs ("llvmpipe (LLVM ...)").
    virtual std::string rendererName() const = 0;
};

} // namespace engine
