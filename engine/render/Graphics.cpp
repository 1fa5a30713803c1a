/*
 * Forwards static calls to the process-wide Device and adds the few checks wanted before it is
 * reached, such as clipping a read to the image. Device::current() gives an object even when no
 * context is attached, and isNull() tells that case apart, so most calls pass straight through.
 * Render textures are handed to the device by their gpuTarget() handles.
 */
#include "engine/render/Graphics.h"

#include "engine/render/RenderTexture.h"
#include "engine/render/detail/Device.h"

#include <algorithm>

namespace engine {

using detail::Device;

void Graphics::attach(GlContext& context) {
    Device::attach(&context);
}
void Graphics::detach() {
    Device::detach();
}
bool Graphics::available() {
    return !Device::current().isNull();
}
GlContext* Graphics::context() {
    return Device::current().context();
}

int Graphics::screenWidth() {
    return Device::current().screenWidth();
}
int Graphics::screenHeight() {
    return Device::current().screenHeight();
}

int Graphics::maxTextureSize() {
    return Device::current().maxTextureSize();
}

bool Graphics::softwareRasteriser() {
    return Device::current().software();
}

void Graphics::copyTexture(RenderTexture& source, RenderTexture& destination) {
    if (&source == &destination) return;
    // The source is made first.
    const RenderTargetHandle from = source.gpuTarget();
    // Two statements fix the order; as arguments of one call, the two gpuTarget() calls could run
    // either way round.
    const RenderTargetHandle to = destination.gpuTarget();
    Device::current().copyTarget(from, to);
}

Image Graphics::readPixels(RenderTexture* source, int x, int y, int width, int height) {
    Device& device = Device::current();
    const int fullW = source ? source->width() : device.screenWidth();
    const int fullH = source ? source->height() : device.screenHeight();
    // The rectangle is clipped and not padded: x = -10 with width 50 reads columns 0 to 39, so the
    // image returned is 40 wide.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, fullW), y1 = std::min(y + height, fullH);
    // Also ends a screen read without a device, where the screen measures 0 by 0.
    if (x1 <= x0 || y1 <= y0) return {};
    return source ? device.readPixels(source->gpuTarget(), x0, y0, x1 - x0, y1 - y0)
                  : device.readScreenPixels(x0, y0, x1 - x0, y1 - y0);
}

Image Graphics::readPixels(RenderTexture* source) {
    const int w = source ? source->width() : screenWidth();
    const int h = source ? source->height() : screenHeight();
    return readPixels(source, 0, 0, w, h);
}

bool Graphics::saveScreenshot(const std::string& path, std::string* error) {
    // Tested first so that the message names the missing device; writePng() would only complain of
    // an empty image.
    if (!available()) {
        if (error) *error = path + ": no graphics device to take a screenshot from";
        return false;
    }
    return writePng(path, readPixels(nullptr), error);
}

void Graphics::finish() {
    Device::current().finish();
}

void Graphics::setAntiAliasing(int samples) {
    // Goes to Device itself and not to the current one, so the request does not depend on an
    // attached context.
    Device::setRequestedSamples(samples);
}
int Graphics::antiAliasing() {
    return Device::requestedSamples();
}
int Graphics::antiAliasingSamples() {
    return Device::current().samples();
}

void Graphics::setFragmentCounting(bool on) {
    Device::current().setCountingFragments(on);
}
bool Graphics::fragmentCounting() {
    return Device::current().countingFragments();
}

FrameStats Graphics::lastFrame() {
    return Device::current().lastFrame();
}
FrameStats Graphics::currentFrame() {
    return Device::current().frame();
}

void Graphics::endFrame() {
    Device::current().endFrame();
}

} // namespace engine
