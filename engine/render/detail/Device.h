#pragma once
#include "engine/render/FrameStats.h"
#include "engine/render/GpuHandle.h"
#include "engine/render/detail/Gl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class GlContext;
struct Image;
enum class TextureWrapMode;
enum class FilterMode;
} // namespace engine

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

/// The GL device behind the renderer: the attached context, the GPU objects resources hold by handle, a
/// cache of GL state so that redundant calls are skipped, built-in textures and the frame's figures.
/// Without an attached context the current device is the null device: every operation on it does nothing
/// and makes nothing, it reports a 0 x 0 screen, and the frame's figures stay at zero, so that the game
/// runs the same with no GPU. The device layer is this class (Device.cpp, DeviceResources.cpp), MeshGpu
/// and ShaderProgram: only they call GL; the passes (SceneRenderer, ShadowMaps) draw through them.
class Device {
public:
    /// The device of the attached context, or the null device when there is none. Always valid; a
    /// reference to the null device stays valid, one to a GL device only until detach.
    static Device& current();
    static void attach(GlContext* context);
    static void detach();
    /// Changes whenever the current device does: GPU objects made under another generation are stale and
    /// remade (or, on the null device, not made).
    static std::uint32_t generation();

    /// True for the null device (no context attached: nothing is drawn).
    bool isNull() const { return m_context == nullptr; }
    /// The attached context; null on the null device.
    GlContext* context() { return m_context; }
    /// Size of the screen in pixels; 0 on the null device.
    int screenWidth() const;
    int screenHeight() const;
    GLuint screenFramebuffer() const;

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
    /// Largest width and height of a texture and of a renderbuffer the device makes; 0 on the null device.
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
    void setCountingFragments(bool on) { m_countingFragments = on && !isNull(); }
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

    /// Draws only inside this rectangle of the bound target until noScissor().
    void setScissor(int x, int y, int width, int height);
    void noScissor();
    /// Pushes filled polygons' depth away by `factor` x slope + `units` steps until noPolygonOffset().
    void setPolygonOffset(float factor, float units);
    void noPolygonOffset();

    /// Clears the bound target's colour and/or depth (state that would mask the clear is reset first).
    void clear(float r, float g, float b, float a, bool colour, bool depth);
    /// Draws 3 vertices with no attributes, for full-screen passes (their vertex stage places them from
    /// gl_VertexID); counts the draw.
    void drawFullscreenTriangle();
    /// Waits until everything drawn so far is done.
    void finish();

    // GPU objects of resources. Handles made under another device read as absent: `owns` is false, the
    // name looked up is 0 and destroying them does nothing. The null device makes none.

    /// True when `handle` names a live object of this device.
    bool owns(TextureHandle handle) const;
    bool owns(RenderTargetHandle handle) const;
    /// A new texture with no pixels yet; none on the null device.
    TextureHandle createTexture();
    /// Gives the texture these RGBA8 pixels, with mipmaps when asked (through unit 15, kept for uploads).
    void uploadTexture(TextureHandle texture, const Image& image, bool mipmaps);
    /// How the texture wraps and filters; `mipmapped`: trilinear minification with anisotropy if offered.
    void setSampling(TextureHandle texture, TextureWrapMode wrap, FilterMode filter, bool mipmapped);
    void destroyTexture(TextureHandle texture);
    /// A cleared RGBA8 colour texture of this size with its framebuffer and, unless `depthBits` is 0, a
    /// depth buffer of 16 or 24 bits; none on the null device. `label` names it in error lines. The
    /// bound framebuffer stays bound.
    RenderTargetHandle createTarget(int width, int height, int depthBits, TextureWrapMode wrap,
                                    FilterMode filter, const std::string& label);
    /// Colour (RGBA8 with `alpha`, else RGB8) and 24-bit depth of `samples` samples per pixel, to draw into
    /// before resolveTarget(); bound on return. `complete` is false when the driver refuses it (the target
    /// is made all the same, and destroyed as any other). None on the null device, which refuses nothing.
    RenderTargetHandle createMultisampleTarget(int width, int height, int samples, bool alpha,
                                               bool& complete);
    /// A `size` x `size` 24-bit depth texture that shadow samplers compare against (filtered, so each
    /// look-up blends four comparisons), with a framebuffer that draws depth only; bound on return. `ok` is
    /// false when GL reported an error. None on the null device.
    RenderTargetHandle createShadowTarget(int size, bool& ok);
    void destroyTarget(RenderTargetHandle target);
    /// Resolves a rectangle of a multisampled target into the same rectangle of framebuffer `into`, which
    /// is left bound. The scissor must be off: it would limit the copy too.
    void resolveTarget(RenderTargetHandle source, GLuint into, int x, int y, int width, int height);
    /// The colour texture a target draws into.
    TextureHandle targetTexture(RenderTargetHandle target) const;
    /// Copies the whole colour image of one target into another, scaled when the sizes differ; counts one
    /// texture copy.
    void copyTarget(RenderTargetHandle source, RenderTargetHandle destination);
    /// RGBA8 pixels of a rectangle (inside the image) of a target or of the screen; empty on the null device.
    Image readPixels(RenderTargetHandle source, int x, int y, int width, int height);
    Image readScreenPixels(int x, int y, int width, int height);
    /// GL names behind handles, for the draw code; 0 for a handle this device does not own.
    GLuint textureName(TextureHandle texture) const;
    GLuint framebufferName(RenderTargetHandle target) const;
    /// The depth texture of a shadow target.
    GLuint depthTextureName(RenderTargetHandle target) const;

private:
    Device();
    explicit Device(GlContext* context);
    ~Device();

    struct Target {
        GLuint framebuffer = 0;
        GLuint depth = 0;
        TextureHandle colour;
        GLuint colourBuffer = 0; // multisampled targets draw into renderbuffers
        GLuint depthTexture = 0; // shadow targets
        int width = 0;
        int height = 0;
    };
    Image readFramebuffer(GLuint framebuffer, int x, int y, int width, int height);

    GlContext* m_context = nullptr;
    // Slot i holds the object of handle id i + 1; freed slots are reused.
    std::vector<GLuint> m_textureNames;
    std::vector<std::uint32_t> m_freeTextures;
    std::vector<Target> m_targets;
    std::vector<std::uint32_t> m_freeTargets;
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
    int m_maxTextureSize = 0;
    bool m_countingFragments = false;
    std::vector<unsigned char> m_countPixels;
    FrameStats m_frame;
    FrameStats m_lastFrame;
};

} // namespace engine::detail
