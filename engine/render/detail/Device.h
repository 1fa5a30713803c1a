#pragma once
#include "engine/render/FrameStats.h"
#include "engine/render/detail/Gl.h"

#include <cstdint>
#include <vector>

namespace engine {
class GlContext;
}

namespace engine::detail {

/// How a draw mixes with what is already in the target.
/// Count: adds source to target, for counting fragments.
enum class Blend : std::uint8_t { Opaque, Alpha, Additive, Premultiplied, Count };
enum class Cull : std::uint8_t { Back, Front, Off };
enum class DepthTest : std::uint8_t { LessEqual, Always };

/// The fixed-function state a draw needs.
struct RasterState {
    Blend blend = Blend::Opaque;
    Cull cull = Cull::Back;
    DepthTest depthTest = DepthTest::LessEqual;
    bool depthWrite = true;
    bool colourWrite = true;
    friend bool operator==(const RasterState&, const RasterState&) = default;
};

/// The GL device behind the renderer: the attached context, a cache of GL state so that redundant calls
/// are skipped, built-in textures and the frame's figures. One per process, present while a context is
/// attached (Graphics::attach).
class Device {
public:
    /// The device of the attached context, or null when there is none (no GPU: nothing is drawn).
    static Device* current();
    static void attach(GlContext* context);
    static void detach();
    /// Changes at every attach: GPU objects made under another generation are stale and remade.
    static std::uint32_t generation();

    GlContext& context() { return *m_context; }

    void bindFramebuffer(GLuint framebuffer);
    GLuint boundFramebuffer() const { return m_framebuffer; }
    /// After binding framebuffers directly (blits, read-back): the next bindFramebuffer always binds.
    void forgetFramebuffer() { m_framebuffer = static_cast<GLuint>(-1); }
    void viewport(int x, int y, int width, int height);
    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    /// Binds `texture` on `unit` and leaves that unit active, so that texture calls that follow reach it.
    void bindTexture(int unit, GLenum target, GLuint texture);
    void setState(const RasterState& state);
    /// Forgets the cached state (after code outside the renderer touched GL).
    void invalidateState();

    /// 1 x 1 textures for texture properties that hold none: white, black, grey and a flat normal.
    GLuint whiteTexture() const { return m_white; }
    GLuint blackTexture() const { return m_black; }
    GLuint greyTexture() const { return m_grey; }
    GLuint normalTexture() const { return m_normal; }
    /// A 1 x 1 depth texture with comparison on, at depth 1: the shadow map of views without shadows, so
    /// shadow samplers always see the same kind of texture (drivers specialise shaders on it).
    GLuint noShadowTexture() const { return m_noShadow; }
    /// A vertex array with no attributes: full-screen passes draw 3 vertices from gl_VertexID.
    GLuint emptyVertexArray() const { return m_emptyVao; }

    /// Anti-aliasing samples asked for (Graphics::setAntiAliasing), kept across devices; 0 automatic.
    static void setRequestedSamples(int samples);
    static int requestedSamples();
    /// Samples camera renders use: the request within what the device's renderbuffers offer.
    int samples() const;

    /// The screen's colour has an alpha channel (render textures always do).
    bool screenHasAlpha() const { return m_screenHasAlpha; }
    /// Largest width and height of a texture and of a renderbuffer the device makes.
    int maxTextureSize() const { return m_maxTextureSize; }

    /// A software rasteriser (Mesa's llvmpipe, a browser's SwiftShader) rather than a GPU.
    bool software() const { return m_software; }
    /// Most anisotropic filtering the device offers (1 without the extension, and on software rasterisers).
    float maxAnisotropy() const { return m_maxAnisotropy; }

    FrameStats& frame() { return m_frame; }
    const FrameStats& lastFrame() const { return m_lastFrame; }
    /// Closes the frame's figures: they become lastFrame() and counting starts again.
    void endFrame();
    /// While on, programs count fragments instead of shading them (Graphics::setFragmentCounting).
    bool countingFragments() const { return m_countingFragments; }
    void setCountingFragments(bool on) { m_countingFragments = on; }
    /// Adds the counts drawn into a rectangle of the bound target to the frame's figures, then zeroes that
    /// rectangle, so that whatever draws there next counts only its own fragments. Does nothing unless
    /// counting.
    void collectFragments(int x, int y, int width, int height);
    /// The same for the whole bound target, `width` x `height` pixels.
    void collectFragments(int width, int height) { collectFragments(0, 0, width, height); }

    void countDraw(int triangles) {
        ++m_frame.drawCalls;
        m_frame.triangles += triangles;
    }

private:
    explicit Device(GlContext* context);
    ~Device();

    GlContext* m_context = nullptr;
    GLuint m_framebuffer = 0;
    int m_viewport[4] = {-1, -1, -1, -1};
    GLuint m_program = 0;
    GLuint m_vao = 0;
    GLuint m_textures[16] = {};
    GLenum m_textureTargets[16] = {};
    int m_activeUnit = -1;
    RasterState m_state;
    bool m_stateKnown = false;

    GLuint m_white = 0, m_black = 0, m_grey = 0, m_normal = 0, m_noShadow = 0;
    GLuint m_emptyVao = 0;
    float m_maxAnisotropy = 1.0f;
    bool m_software = false;
    bool m_screenHasAlpha = true;
    int m_maxSamples = 1;
    int m_maxTextureSize = 2048;
    bool m_countingFragments = false;
    std::vector<unsigned char> m_countPixels;
    FrameStats m_frame;
    FrameStats m_lastFrame;
};

} // namespace engine::detail
