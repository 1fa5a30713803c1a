/*
 * Loads an image into memory and copies it to the graphics device only when gpuTexture() asks. The
 * setters merely raise m_pixelsDirty or m_samplingDirty; the next gpuTexture() call does the work
 * and lowers them.
 */
#include "engine/render/Texture.h"

#include "engine/render/detail/Device.h"

#include <utility>

namespace engine {

Texture::Texture() = default;
Texture::Texture(Image image) : m_image(std::move(image)) {}

Texture::~Texture() {
    detail::Device::current().destroyTexture(m_gpu);
}

TextureResult Texture::load(const std::string& path) {
    ImageResult image = loadImage(path);
    if (!image.ok()) return {nullptr, image.error};
    auto texture = std::make_shared<Texture>(std::move(image.image));
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // Takes the file name without folder or extension. A dot before the last slash belongs to a
    // folder: "art/v1.2/wall" is named "wall".
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    texture->setName(
        path.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start));
    return {texture, {}};
}

void Texture::setImage(Image image) {
    m_image = std::move(image);
    m_pixelsDirty = true;
}

void Texture::setWrapMode(TextureWrapMode mode) {
    m_wrap = mode;
    m_samplingDirty = true;
}

void Texture::setFilterMode(FilterMode mode) {
    m_filter = mode;
    m_samplingDirty = true;
}

TextureHandle Texture::gpuTexture() {
    if (m_image.empty()) return {};
    detail::Device& device = detail::Device::current();
    if (!device.owns(m_gpu)) {
        // Never made, or made by a device since replaced: its object died with that device.
        m_gpu = device.createTexture();
        if (!m_gpu) return {};
        // A new object holds neither pixels nor sampling state, so both are due again.
        m_pixelsDirty = m_samplingDirty = true;
    }
    const bool mipmaps = m_filter == FilterMode::Trilinear;
    if (m_pixelsDirty) {
        device.uploadTexture(m_gpu, m_image, mipmaps);
        m_pixelsDirty = false;
        // An upload is followed by setting the sampling again, with the same mipmaps value.
        m_samplingDirty = true;
    }
    if (m_samplingDirty) {
        device.setSampling(m_gpu, m_wrap, m_filter, mipmaps);
        m_samplingDirty = false;
    }
    return m_gpu;
}

} // namespace engine
