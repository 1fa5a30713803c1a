#pragma once
#include "engine/platform/GlContext.h"

#include <memory>
#include <string>

namespace engine {

/// How a window is opened.
struct WindowSettings {
    std::string title = "Gatewalker";
    int width = 1280;        ///< pixels; ignored when fullscreen
    int height = 720;        ///< pixels; ignored when fullscreen
    bool fullscreen = false; ///< desktop fullscreen (always on Android)
    bool resizable = true;
    bool vsync = true;
};

/// An SDL2 window with an OpenGL ES 3.0 context (desktop and Android). It draws into the window's own
/// surface (framebuffer 0). Events stay with SDL's queue for the input module. Owned by the app.
class Window final : public GlContext {
public:
    /// Opens the window, makes its context current. On failure returns null and writes the reason to `error`.
    static std::unique_ptr<Window> create(const WindowSettings& settings, std::string* error = nullptr);
    ~Window() override;

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool makeCurrent() override;
    void present() override;
    unsigned screenFramebuffer() const override { return 0; }
    /// Drawable size in pixels (may differ from the window size on high-density screens).
    int width() const override;
    int height() const override;
    /// Drawable pixels per window unit: 1 on most desktops, the page's pixel ratio in a browser.
    float density() const;
    bool headless() const override { return false; }
    std::string rendererName() const override;

    /// Desktop fullscreen (the window keeps its size for when it comes back). F11 toggles it; the switch
    /// happens after the next present().
    bool fullscreen() const;
    void setFullscreen(bool on);

    /// SDL's id of the window, for matching window events.
    unsigned windowId() const;
    /// The SDL_Window, for the input module and app glue (opaque here to keep SDL out of engine headers).
    void* nativeWindow() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
