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

    /// Figures of the last finished frame, and of the frame being drawn.
    static FrameStats lastFrame();
    static FrameStats currentFrame();
    /// Closes the frame's figures (the frame loop calls this after presenting).
    static void endFrame();
};

} // namespace engine
