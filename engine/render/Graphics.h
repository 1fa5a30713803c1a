#pragma once
#include "engine/render/FrameStats.h"
#include "engine/render/Image.h"

#include <string>

namespace engine {

class GlContext;
class RenderTexture;

/// The process-wide graphics device. The app or a test attaches the GL context it made (a window or a
/// headless EGL context); with none attached everything still runs and nothing is drawn.
class Graphics {
public:
    /// Attaches a current GL context (borrowed: detach before destroying it). Replaces any earlier one.
    static void attach(GlContext& context);
    static void detach();
    /// True while a context is attached.
    static bool available();
    /// The attached context, or null.
    static GlContext* context();

    /// Size of the screen in pixels (the context's framebuffer); 0 without a device.
    static int screenWidth();
    static int screenHeight();

    /// The widest and tallest render texture the device can make, in pixels; 0 without a device.
    static int maxTextureSize();
    /// True when the attached device is a software rasteriser (Mesa's llvmpipe, a browser's SwiftShader),
    /// which pays for every pixel effect in CPU time; false on a GPU and without a device.
    static bool softwareRasteriser();

    /// Copies the whole colour image of `source` into `destination` (scaled when the sizes differ).
    /// Counts one texture copy. Does nothing without a device.
    static void copyTexture(RenderTexture& source, RenderTexture& destination);

    /// Reads RGBA8 pixels of a rectangle (origin bottom left) from a render texture, or from the screen when
    /// `source` is null. Empty without a device or for a rectangle outside the image.
    static Image readPixels(RenderTexture* source, int x, int y, int width, int height);
    /// The whole screen or render texture.
    static Image readPixels(RenderTexture* source = nullptr);
    /// Writes the screen's current image as a PNG file. False with a reason in `error` when it cannot.
    static bool saveScreenshot(const std::string& path, std::string* error = nullptr);

    /// Waits until everything drawn so far is done (for measuring a frame's whole cost).
    static void finish();

    /// Multisample anti-aliasing of camera renders (the screen and render textures; a camera opts out
    /// with allowMSAA): samples per pixel, 1 for none, or kAutomaticAntiAliasing (the default): 4 on a
    /// GPU, none on a software rasteriser, which spends several times the frame on it. The device's limit
    /// clamps it; the request is kept, so a later device with more samples uses them.
    static void setAntiAliasing(int samples);
    static int antiAliasing();
    static constexpr int kAutomaticAntiAliasing = 0;
    /// Samples a camera render uses on the attached device: the request within the device's limit, 1 when
    /// it offers none (or without a device).
    static int antiAliasingSamples();

    /// Debug mode for measuring overdraw: while on, every draw into a colour target counts its fragments
    /// (FrameStats::shadedFragments) instead of shading them, so the images drawn are meaningless. Shadow
    /// maps are not counted. Counts saturate at 255 per pixel and pass.
    static void setFragmentCounting(bool on);
    static bool fragmentCounting();

    /// Figures of the last finished frame, and of the frame being drawn.
    static FrameStats lastFrame();
    static FrameStats currentFrame();
    /// Closes the frame's figures (the frame loop calls this after presenting).
    static void endFrame();
};

} // namespace engine
