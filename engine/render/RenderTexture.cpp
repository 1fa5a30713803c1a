/*
 * Backs a drawable texture with a GPU target that is made late and remade when needed.
 * gpuTexture() and gpuTarget() both go through create(), which returns at once while the current
 * device owns m_target and otherwise asks that device for a new one. release() empties the handle,
 * so the next use starts over.
 */
#include "engine/render/RenderTexture.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/render/detail/Device.h"

#include <algorithm>
#include <string>
#include <utility>

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_depth(depthBits) {
    GW_ASSERT(depthBits == 0 || depthBits == 16 || depthBits == 24,
              "RenderTexture::RenderTexture(): depth must be 0, 16 or 24 bits");
    // These replace the Repeat and Trilinear defaults inherited from Texture.
    m_filter = FilterMode::Bilinear;
    m_wrap = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    release();
}

bool RenderTexture::isCreated() const {
    return detail::Device::current().owns(m_target);
}

void RenderTexture::release() {
    detail::Device::current().destroyTarget(m_target);
    m_target = {};
}

bool RenderTexture::create() {
    detail::Device& device = detail::Device::current();
    if (device.owns(m_target)) return true;
    // Drivers do not all survive a framebuffer larger than they can make: such a texture is made smaller.
    // (No device knows no limit, and makes nothing.)
    if (const int most = device.maxTextureSize(); most > 0 && (m_width > most || m_height > most)) {
        Log::error("RenderTexture '" + name() + "': " + std::to_string(m_width) + " x " +
                   std::to_string(m_height) + " is more than the device can make; made " +
                   std::to_string(std::min(m_width, most)) + " x " +
                   std::to_string(std::min(m_height, most)));
        // The reduced size is stored, so width() and height() report it from now on. Each side is
        // cut by itself: with a limit of 4096, 8192 x 1024 becomes 4096 x 1024, which changes the
        // proportions.
        m_width = std::min(m_width, most);
        m_height = std::min(m_height, most);
    }
    m_target =
        device.createTarget(m_width, m_height, m_depth, m_wrap, m_filter, "RenderTexture '" + name() + "'");
    if (!m_target) return false;
    // createTarget() was given the wrap and filter modes, so gpuTexture() need not set them again.
    m_samplingDirty = false;
    return true;
}

void RenderTexture::swapContents(RenderTexture& other) {
    GW_ASSERT(m_width == other.m_width && m_height == other.m_height && m_depth == other.m_depth,
              "RenderTexture::swapContents(): sizes and depths must match");
    if (&other == this) return;
    // Both are made first, so that neither keeps a stale device's objects.
    create();
    other.create();
    // Only handles change owners; no pixels are copied.
    std::swap(m_target, other.m_target);
    std::swap(m_samplingDirty, other.m_samplingDirty);
}

TextureHandle RenderTexture::gpuTexture() {
    if (!create()) return {};
    detail::Device& device = detail::Device::current();
    const TextureHandle colour = device.targetTexture(m_target);
    if (m_samplingDirty) {
        device.setSampling(colour, m_wrap, m_filter, false);
        m_samplingDirty = false;
    }
    return colour;
}

RenderTargetHandle RenderTexture::gpuTarget() {
    return create() ? m_target : RenderTargetHandle{};
}

} // namespace engine
