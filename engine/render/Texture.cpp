#include "engine/render/Texture.h"

#include "engine/render/detail/Device.h"

#include <algorithm>

namespace engine {

namespace {
/// Anisotropic filtering of mipmapped textures, at most this many samples (where offered).
constexpr float kMaxAnisotropy = 8.0f;
} // namespace

Texture::Texture() = default;
Texture::Texture(Image image) : m_image(std::move(image)) {}

Texture::~Texture() {
    if (m_glTexture && detail::Device::current() && m_generation == detail::Device::generation()) {
        const GLuint t = m_glTexture;
        glDeleteTextures(1, &t);
        detail::Device::current()->invalidateState();
    }
}

TextureResult Texture::load(const std::string& path) {
    ImageResult image = loadImage(path);
    if (!image.ok()) return {nullptr, image.error};
    auto texture = std::make_shared<Texture>(std::move(image.image));
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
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

void Texture::applySampling() {
    const GLint wrap = m_wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const bool mips = m_filter == FilterMode::Trilinear && !isRenderTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_filter == FilterMode::Point ? GL_NEAREST
                                                  : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    m_filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    // Floors seen at a grazing angle stay sharp without shimmering where the device filters anisotropically.
    if (mips) {
        const float anisotropy = std::min(detail::Device::current()->maxAnisotropy(), kMaxAnisotropy);
        if (anisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, detail::kTextureMaxAnisotropy, anisotropy);
    }
    m_samplingDirty = false;
}

unsigned Texture::glTexture() {
    detail::Device* device = detail::Device::current();
    if (!device || m_image.empty()) return 0;
    if (m_generation != detail::Device::generation()) {
        m_glTexture = 0;
        m_generation = detail::Device::generation();
        m_pixelsDirty = m_samplingDirty = true;
    }
    if (!m_glTexture) {
        GLuint t = 0;
        glGenTextures(1, &t);
        m_glTexture = t;
    }
    if (m_pixelsDirty || m_samplingDirty) {
        // Unit 15 is kept free for uploads so that bound material textures stay as they are.
        device->bindTexture(15, GL_TEXTURE_2D, m_glTexture);
        if (m_pixelsDirty) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_image.width, m_image.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, m_image.pixels.data());
            if (m_filter == FilterMode::Trilinear) glGenerateMipmap(GL_TEXTURE_2D);
            m_pixelsDirty = false;
        }
        applySampling();
    }
    return m_glTexture;
}

} // namespace engine
