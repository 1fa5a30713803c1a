/*
 * Gives the renderer an OpenGL ES 3 context with no window, drawing into a framebuffer object that
 * stands for the screen. create() sets up display, config, context and framebuffer in that order;
 * a failed step returns null with a message, and the Impl destructor releases whatever was made so
 * far. On success the context is left current on the calling thread. present(), resize() and
 * rendererName() issue GL calls without making it current, so makeCurrent() has to come first if
 * another context took its place.
 */
#include "engine/platform/HeadlessGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace engine {

// Owns the context and the GL objects. The initial values mean "not made yet", which lets the
// destructor run after any failed step of create().
struct HeadlessGlContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
    int width = 1;
    int height = 1;

    // Makes the GL names once and gives them new storage on each call, so the framebuffer's name
    // survives a resize while its pixels do not. Needs the context current, and leaves the
    // framebuffer bound.
    void makeFramebuffer() {
        if (framebuffer == 0) glGenFramebuffers(1, &framebuffer);
        if (colour == 0) glGenRenderbuffers(1, &colour);
        if (depthStencil == 0) glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        // The viewport does not follow the storage size by itself; without this, drawing would
        // keep the old extent after a resize.
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    ~Impl() {
        if (display == EGL_NO_DISPLAY) return;
        if (context != EGL_NO_CONTEXT) {
            // GL deletes act on the current context, so this one is made current first. Afterwards
            // the thread has no current context, even if another was current before.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
            if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
            if (colour) glDeleteRenderbuffers(1, &colour);
            if (depthStencil) glDeleteRenderbuffers(1, &depthStencil);
            // EGL puts off destroying a context that is still current, so it is released first.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // The display is shared by every context of the process (EGL keeps one per platform and device);
        // terminating it here would pull it from under other live contexts.
    }
};

namespace {

// Matches whole names only: a longer name that merely starts with `name` is skipped and the search
// goes on behind it. A null list holds nothing.
[[maybe_unused]] bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// Stores the message if the caller asked for one; a null `error` is allowed.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

} // namespace

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::create(int width, int height, std::string* error) {
    auto impl = std::make_unique<Impl>();
    // Zero or negative sizes become 1, as an attachment without area would leave the framebuffer
    // incomplete.
    impl->width = std::max(width, 1);
    impl->height = std::max(height, 1);

#ifdef __EMSCRIPTEN__
    // In a browser the page's canvas is the only GL context there is.
    fail(error, "EGL: a browser has no surfaceless platform");
    return nullptr;
#else
    // Without a display this asks for the client extensions; EGL answers null where it does not
    // support that query, which counts as not available.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        fail(error, "EGL: the surfaceless platform (EGL_MESA_platform_surfaceless) is not available");
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        fail(error, "EGL: eglGetPlatformDisplayEXT is missing");
        return nullptr;
    }
    impl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (impl->display == EGL_NO_DISPLAY || !eglInitialize(impl->display, &major, &minor)) {
        // Back to "no display", so the destructor makes no calls on one that was not initialised.
        impl->display = EGL_NO_DISPLAY;
        fail(error, "EGL: cannot initialise the surfaceless display");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        fail(error, "EGL: cannot bind the OpenGL ES API");
        return nullptr;
    }
    // EGL looks for window configs unless told otherwise, so pbuffer is named although none is
    // created. No depth size is asked for: depth and stencil live in the framebuffer's own
    // renderbuffer.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, hence the check of the count.
    if (!eglChooseConfig(impl->display, configAttributes, &config, 1, &count) || count < 1) {
        fail(error, "EGL: no pbuffer-capable OpenGL ES 3 config");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (impl->context == EGL_NO_CONTEXT) {
        fail(error, "EGL: cannot create an OpenGL ES 3 context");
        return nullptr;
    }
    // Surfaceless: no draw surface at all; everything goes into framebuffer objects.
    if (!eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context)) {
        fail(error, "EGL: cannot make the context current without a surface");
        return nullptr;
    }
    impl->makeFramebuffer();
    // Checks the framebuffer that makeFramebuffer() has just left bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fail(error, "EGL: the screen framebuffer is incomplete");
        return nullptr;
    }
    return std::unique_ptr<HeadlessGlContext>(new HeadlessGlContext(std::move(impl)));
#endif
}

HeadlessGlContext::HeadlessGlContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here, where Impl is a complete type, as its unique_ptr needs for deletion.
HeadlessGlContext::~HeadlessGlContext() = default;

bool HeadlessGlContext::makeCurrent() {
    return eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_impl->context) == EGL_TRUE;
}

void HeadlessGlContext::present() {
    // There is no surface to swap, so the queued commands are only submitted; glFlush does not
    // wait for them to end.
    glFlush();
}

unsigned HeadlessGlContext::screenFramebuffer() const {
    return m_impl->framebuffer;
}
int HeadlessGlContext::width() const {
    return m_impl->width;
}
int HeadlessGlContext::height() const {
    return m_impl->height;
}

std::string HeadlessGlContext::rendererName() const {
    // GL returns null when no context is current; that becomes an empty text.
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return text ? text : "";
}

// The old picture is lost: the new storage is cleared to opaque black.
void HeadlessGlContext::resize(int width, int height) {
    m_impl->width = std::max(width, 1);
    m_impl->height = std::max(height, 1);
    m_impl->makeFramebuffer();
}

} // namespace engine
