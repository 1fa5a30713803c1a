#include "engine/render/Graphics.h"

#include "engine/platform/GlContext.h"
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
    return Device::current() != nullptr;
}
GlContext* Graphics::context() {
    return Device::current() ? &Device::current()->context() : nullptr;
}

int Graphics::screenWidth() {
    return Device::current() ? Device::current()->context().width() : 0;
}
int Graphics::screenHeight() {
    return Device::current() ? Device::current()->context().height() : 0;
}

int Graphics::maxTextureSize() {
    return Device::current() ? Device::current()->maxTextureSize() : 0;
}

bool Graphics::softwareRasteriser() {
    return Device::current() && Device::current()->software();
}

void Graphics::copyTexture(RenderTexture& source, RenderTexture& destination) {
    Device* device = Device::current();
    if (!device || &source == &destination) return;
    const GLuint from = source.glFramebuffer();
    const GLuint to = destination.glFramebuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    const bool same = source.width() == destination.width() && source.height() == destination.height();
    glBlitFramebuffer(0, 0, source.width(), source.height(), 0, 0, destination.width(), destination.height(),
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    device->forgetFramebuffer();
    ++device->frame().textureCopies;
}

Image Graphics::readPixels(RenderTexture* source, int x, int y, int width, int height) {
    Device* device = Device::current();
    if (!device) return {};
    const int fullW = source ? source->width() : screenWidth();
    const int fullH = source ? source->height() : screenHeight();
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, fullW), y1 = std::min(y + height, fullH);
    if (x1 <= x0 || y1 <= y0) return {};
    const GLuint framebuffer = source ? source->glFramebuffer() : device->context().screenFramebuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    Image image(x1 - x0, y1 - y0);
    glReadPixels(x0, y0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    device->forgetFramebuffer();
    detail::checkGl("Graphics::readPixels");
    return image;
}

Image Graphics::readPixels(RenderTexture* source) {
    const int w = source ? source->width() : screenWidth();
    const int h = source ? source->height() : screenHeight();
    return readPixels(source, 0, 0, w, h);
}

bool Graphics::saveScreenshot(const std::string& path, std::string* error) {
    if (!available()) {
        if (error) *error = path + ": no graphics device to take a screenshot from";
        return false;
    }
    return writePng(path, readPixels(nullptr), error);
}

void Graphics::finish() {
    if (Device::current()) glFinish();
}

void Graphics::setAntiAliasing(int samples) {
    Device::setRequestedSamples(samples);
}
int Graphics::antiAliasing() {
    return Device::requestedSamples();
}
int Graphics::antiAliasingSamples() {
    return Device::current() ? Device::current()->samples() : 1;
}

void Graphics::setFragmentCounting(bool on) {
    if (Device::current()) Device::current()->setCountingFragments(on);
}
bool Graphics::fragmentCounting() {
    return Device::current() && Device::current()->countingFragments();
}

FrameStats Graphics::lastFrame() {
    return Device::current() ? Device::current()->lastFrame() : FrameStats{};
}
FrameStats Graphics::currentFrame() {
    return Device::current() ? Device::current()->frame() : FrameStats{};
}

void Graphics::endFrame() {
    if (Device::current()) Device::current()->endFrame();
}

} // namespace engine
