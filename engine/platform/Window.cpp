/*
 * Opens an SDL window with an OpenGL ES context and presents its frames. create() fills an Impl
 * step by step, and the Impl's destructor undoes whatever was reached, both on a failed start and
 * when the Window goes. An event watch only records an F11 press; present() acts on it after
 * swapping the buffers.
 */
#include "engine/platform/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoInitialised = false;
    bool fullscreenToggleAsked = false;

    // F11 is seen as SDL queues it, so the game's input never needs to know about it; the switch itself
    // waits for present(), outside the event pump.
    static int watchKeys(void* self, SDL_Event* event) {
        auto* impl = static_cast<Impl*>(self);
        // Key repeats are skipped so that holding F11 asks for one switch, not a stream of them.
        if (event->type == SDL_KEYDOWN && !event->key.repeat &&
            event->key.keysym.scancode == SDL_SCANCODE_F11 &&
            event->key.windowID == SDL_GetWindowID(impl->window))
            impl->fullscreenToggleAsked = true;
        return 1;
    }

    // The watch goes first because it holds a pointer to this Impl. The context goes before its
    // window, and video is quit only if it was started, since SDL counts the starts.
    ~Impl() {
        SDL_DelEventWatch(&Impl::watchKeys, this);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::create(const WindowSettings& settings, std::string* error) {
    auto impl = std::make_unique<Impl>();
    // SDL's error text is copied here, before the Impl's destructor makes further SDL calls that
    // could replace it.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL: cannot start video");
    impl->videoInitialised = true;

    // The attributes must be set before SDL_CreateWindow, which picks the window's pixel format
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Desktop GL drivers would otherwise be asked for a desktop context through GLX.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    settings.width, settings.height, flags);
    if (!impl->window) return fail("SDL: cannot open a window");
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) return fail("SDL: cannot create an OpenGL ES 3.0 context");
    if (SDL_GL_MakeCurrent(impl->window, impl->context) != 0)
        return fail("SDL: cannot make the context current");
    // Acts on the current context, hence after SDL_GL_MakeCurrent. The result is not checked, so a
    // refused interval does not fail create().
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    // The raw pointer stays valid after the move below: only the unique_ptr moves, not the Impl.
    SDL_AddEventWatch(&Impl::watchKeys, impl.get());
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Window::~Window() = default;

bool Window::makeCurrent() {
    return SDL_GL_MakeCurrent(m_impl->window, m_impl->context) == 0;
}
void Window::present() {
    SDL_GL_SwapWindow(m_impl->window);
    if (m_impl->fullscreenToggleAsked) {
        m_impl->fullscreenToggleAsked = false;
        setFullscreen(!fullscreen());
    }
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setFullscreen(bool on) {
    SDL_SetWindowFullscreen(m_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
    return h;
}

// For example, 2560 drawable pixels across 1280 units give 2. A zero width gives 1 instead of a
// division by zero.
float Window::density() const {
    int w = 0, h = 0, units = 0;
    SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
    SDL_GetWindowSize(m_impl->window, &units, &h);
    return w > 0 && units > 0 ? static_cast<float>(w) / static_cast<float>(units) : 1.0f;
}

std::string Window::rendererName() const {
    // glGetString returns null when no context is current, and a std::string cannot be built from
    // null.
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return text ? text : "";
}

unsigned Window::windowId() const {
    return SDL_GetWindowID(m_impl->window);
}
void* Window::nativeWindow() const {
    return m_impl->window;
}

} // namespace engine
