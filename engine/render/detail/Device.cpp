/*
 * Wraps the GL context in one current Device and skips GL calls that would change nothing.
 * attach() creates the device, detach() destroys it, and current() falls back to a null device
 * whose drawing and binding calls return early. Bindings and raster state are cached in members,
 * so code that changes them through GL directly must be followed by invalidateState(). The
 * generation number moves on attach and detach, so that objects of one device can be told from
 * those of another.
 */
#include "engine/render/detail/Device.h"

#include "engine/core/Log.h"
#include "engine/platform/GlContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// A browser names its renderer "WebKit WebGL"; the unmasked name tells a software one (SwiftShader).
// The formatter would split the script's !== and its regular expression.
// clang-format off
EM_JS(int, gwBrowserRendererIsSoftware, (), {
    var gl = typeof GLctx !== "undefined" ? GLctx : null;
    var info = gl ? gl.getExtension("WEBGL_debug_renderer_info") : null;
    var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    return /SwiftShader|llvmpipe|softpipe/i.test(name) ? 1 : 0;
});
// clang-format on
#endif

namespace engine::detail {

namespace {
#ifdef __EMSCRIPTEN__
bool browserRendererIsSoftware() {
    return gwBrowserRendererIsSoftware() != 0;
}
#else
bool browserRendererIsSoftware() {
    return false;
}
#endif

Device* s_device = nullptr;
// Starts above the 0 that objects never made hold, so that nothing reads as made by the first null device.
std::uint32_t s_generation = 1;
int s_requestedSamples = 0;
constexpr int kAutomaticSamples = 4;

// Binds straight through GL, past the cache, so the caller has to call invalidateState()
// afterwards.
GLuint makeSolidTexture(const unsigned char rgba[4]) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}
} // namespace

// Reads until GL has no more to tell, as several errors can be waiting and each read clears one.
// Each is logged with the place named in where.
bool checkGl(const char* where) {
    bool clean = true;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        char text[128];
        std::snprintf(text, sizeof text, "GL error 0x%04x in %s", static_cast<unsigned>(e), where);
        Log::error(text);
        clean = false;
    }
    return clean;
}

Device& Device::current() {
    // Never destroyed: textures in static storage still ask it for their objects at exit.
    static Device& null = *new Device();
    return s_device ? *s_device : null;
}

// Null only detaches. Starting from generation 1, the first attach() gives 2 and a second gives 4,
// since detach() adds one of its own; the null device in between therefore has its own number too.
void Device::attach(GlContext* context) {
    detach();
    if (!context) return;
    ++s_generation;
    s_device = new Device(context);
}

void Device::detach() {
    if (!s_device) return;
    // The destructor deletes GL names, so the context must still be current here.
    delete s_device;
    s_device = nullptr;
    // What the context's device made is gone for the null device too.
    ++s_generation;
}

std::uint32_t Device::generation() {
    return s_generation;
}

void Device::setRequestedSamples(int samples) {
    // Negative requests become 0, which means automatic.
    s_requestedSamples = std::clamp(samples, 0, 64);
}
int Device::requestedSamples() {
    return s_requestedSamples;
}
int Device::samples() const {
    // With no request, a software renderer gets 1 sample and others 4. The device's limit is
    // applied last: 4 asked with a limit of 2 gives 2.
    const int asked = s_requestedSamples > 0 ? s_requestedSamples : (m_software ? 1 : kAutomaticSamples);
    const int s = std::min(asked, m_maxSamples);
    return s >= 2 ? s : 1;
}

Device::Device() = default;

Device::Device(GlContext* context) : m_context(context) {
    const unsigned char white[4] = {255, 255, 255, 255};
    const unsigned char black[4] = {0, 0, 0, 255};
    const unsigned char grey[4] = {128, 128, 128, 255};
    const unsigned char normal[4] = {128, 128, 255, 255};
    m_white = makeSolidTexture(white);
    m_black = makeSolidTexture(black);
    m_grey = makeSolidTexture(grey);
    m_normal = makeSolidTexture(normal);
    glGenTextures(1, &m_noShadow);
    glBindTexture(GL_TEXTURE_2D, m_noShadow);
    // The largest value reads as depth 1.0, and the LEQUAL comparison passes for references up to
    // 1.0, so a shadow look-up in this texture finds no shadow.
    const GLuint farthest = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 &farthest);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenVertexArrays(1, &m_emptyVao);
    // Software rasterisers offer anisotropic filtering but can spend tens of seconds on one frame with it
    // when a textured wall is seen edge-on from inside its own thickness (a player in a portal's opening);
    // GPUs filter in hardware, so only they get it.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software =
        renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                     std::strstr(renderer, "SwiftShader"));
    m_software = software || browserRendererIsSoftware();
    if (const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        !software && extensions && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic")) {
        glGetFloatv(kMaxTextureMaxAnisotropy, &m_maxAnisotropy);
        // Written as a negation so that a NaN falls back to 1 too.
        if (!(m_maxAnisotropy >= 1.0f)) m_maxAnisotropy = 1.0f;
    }
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    m_maxSamples = std::max(1, static_cast<int>(maxSamples));
    // The smaller limit counts: 16384 and 8192 give 8192. If the queries fail, the zeros end at
    // the floor of 2048.
    GLint maxTexture = 0, maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // ES 3.0 promises 2048 of both.
    m_maxTextureSize = std::max(2048, static_cast<int>(std::min(maxTexture, maxRenderbuffer)));
    {
        // GL names the colour buffer GL_BACK for framebuffer 0 and GL_COLOR_ATTACHMENT0 for a
        // framebuffer object. alphaBits starts at 8, so a failed query means the screen has alpha.
        const auto screen = static_cast<GLuint>(context->screenFramebuffer());
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
        GLint alphaBits = 8;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, screen == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
        m_screenHasAlpha = alphaBits > 0;
        // Reading the error also clears it, so checkGl() below does not report it.
        glGetError(); // a context that cannot say keeps the assumption
    }
    // Meshes wind clockwise seen from the front, and our left-handed projection keeps that on screen.
    glFrontFace(GL_CW);
    // GL assumes rows padded to 4 bytes by default; with 1, rows of any width are read and written
    // without gaps.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The calls above went past the cache, so it must forget what it holds before the first use.
    invalidateState();
    checkGl("Device::Device");
}

Device::~Device() {
    if (isNull()) return;
    // Only delete while the context is still the one these names belong to.
    GLuint textures[5] = {m_white, m_black, m_grey, m_normal, m_noShadow};
    glDeleteTextures(5, textures);
    glDeleteVertexArrays(1, &m_emptyVao);
}

int Device::screenWidth() const {
    return m_context ? m_context->width() : 0;
}
int Device::screenHeight() const {
    return m_context ? m_context->height() : 0;
}
GLuint Device::screenFramebuffer() const {
    return m_context ? static_cast<GLuint>(m_context->screenFramebuffer()) : 0;
}

void Device::bindFramebuffer(GLuint framebuffer) {
    if (isNull() || framebuffer == m_framebuffer) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_framebuffer = framebuffer;
}

void Device::viewport(int x, int y, int width, int height) {
    if (isNull()) return;
    if (m_viewport[0] == x && m_viewport[1] == y && m_viewport[2] == width && m_viewport[3] == height) return;
    glViewport(x, y, width, height);
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
}

void Device::useProgram(GLuint program) {
    if (isNull() || program == m_program) return;
    glUseProgram(program);
    m_program = program;
}

void Device::bindVertexArray(GLuint vao) {
    if (isNull() || vao == m_vao) return;
    glBindVertexArray(vao);
    m_vao = vao;
}

void Device::bindTexture(int unit, GLenum target, GLuint texture) {
    // The unit becomes active even when the texture is bound there already: callers go on to set the
    // texture's parameters or pixels, which GL applies to the active unit's texture.
    if (isNull()) return;
    if (m_activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        m_activeUnit = unit;
    }
    // Name and target must both match, since GL keeps a separate binding for each target of a
    // unit.
    if (m_textures[unit] == texture && m_textureTargets[unit] == target) return;
    glBindTexture(target, texture);
    m_textures[unit] = texture;
    m_textureTargets[unit] = target;
}

// Sends only the fields that differ from m_state, or every field when the state is unknown, as
// after invalidateState().
void Device::setState(const RasterState& s) {
    if (isNull() || (m_stateKnown && s == m_state)) return;
    const bool all = !m_stateKnown;
    if (all || s.blend != m_state.blend) {
        switch (s.blend) {
        case Blend::Opaque:
            glDisable(GL_BLEND);
            break;
        case Blend::Alpha:
            glEnable(GL_BLEND);
            // Alpha of the target keeps a sensible coverage for later copies and read-back.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // The ZERO, ONE pair leaves the target's alpha as it was; only colour is added.
        case Blend::Additive:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case Blend::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // Adds the source to the target unscaled, so fragments on one pixel pile up and can be
        // summed afterwards.
        case Blend::Count:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        }
    }
    if (all || s.cull != m_state.cull) {
        if (s.cull == Cull::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(s.cull == Cull::Back ? GL_BACK : GL_FRONT);
        }
    }
    if (all || s.depthTest != m_state.depthTest) {
        if (s.depthTest == DepthTest::Always) {
            // With the test off GL writes no depth either, whatever depthWrite says.
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        }
    }
    if (all || s.depthWrite != m_state.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (all || s.colourWrite != m_state.colourWrite) {
        const GLboolean c = s.colourWrite ? GL_TRUE : GL_FALSE;
        glColorMask(c, c, c, c);
    }
    m_state = s;
    m_stateKnown = true;
}

// Sets cached values that no real request matches, so the next call of each kind reaches GL.
// m_textureTargets can stay, because the texture name alone already fails the comparison in
// bindTexture().
void Device::invalidateState() {
    m_stateKnown = false;
    m_framebuffer = static_cast<GLuint>(-1);
    for (int& v : m_viewport)
        v = -1;
    m_program = static_cast<GLuint>(-1);
    m_vao = static_cast<GLuint>(-1);
    for (GLuint& t : m_textures)
        t = static_cast<GLuint>(-1);
    m_activeUnit = -1;
}

void Device::collectFragments(int x, int y, int width, int height) {
    if (!m_countingFragments || width <= 0 || height <= 0) return;
    // Four bytes per pixel; the casts come before the multiplication, so large sizes do not
    // overflow int.
    m_countPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_countPixels.data());
    long long sum = 0;
    // Only red carries the count: pixels with red 3, 0, 1 and 2 add 6.
    for (std::size_t i = 0; i < m_countPixels.size(); i += 4)
        sum += m_countPixels[i];
    m_frame.shadedFragments += sum;
    // The area is zeroed after reading so that nothing is counted twice, and the scissor box keeps
    // the clear from wiping counts outside it. A test that was off is turned off again.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    setState({});
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
}

void Device::setScissor(int x, int y, int width, int height) {
    if (isNull()) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
}

void Device::noScissor() {
    if (!isNull()) glDisable(GL_SCISSOR_TEST);
}

// Stays on until noPolygonOffset(); it is no part of RasterState, so setState() does not reset it.
void Device::setPolygonOffset(float factor, float units) {
    if (isNull()) return;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, units);
}

void Device::noPolygonOffset() {
    if (!isNull()) glDisable(GL_POLYGON_OFFSET_FILL);
}

void Device::clear(float r, float g, float b, float a, bool colour, bool depth) {
    if (isNull()) return;
    // glClear() obeys the write masks, so both are opened first; a mask left shut by an earlier
    // draw would keep old contents. The clear is still limited to the scissor box if one is on.
    RasterState state;
    state.depthWrite = true;
    state.colourWrite = true;
    setState(state);
    if (colour) glClearColor(r, g, b, a);
    glClear((colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
}

void Device::drawFullscreenTriangle() {
    if (isNull()) return;
    // The vertices carry no attributes, so the bound program has to derive the three corners from
    // gl_VertexID.
    bindVertexArray(m_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    countDraw(1);
}

void Device::finish() {
    if (!isNull()) glFinish();
}

void Device::endFrame() {
    // Call once a frame: a second call would replace the finished counts with empty ones.
    m_lastFrame = m_frame;
    m_frame = {};
}

} // namespace engine::detail
