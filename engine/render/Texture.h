#pragma once
#include "engine/render/GpuHandle.h"
#include "engine/render/Image.h"
#include "engine/scene/Asset.h"

#include <memory>
#include <string>

namespace engine {

/// How texture coordinates outside 0..1 are treated.
enum class TextureWrapMode { Repeat, Clamp };
/// How texels are sampled: nearest, linear, or linear with mipmaps.
enum class FilterMode { Point, Bilinear, Trilinear };

class Texture;
/// Result of loading a texture file: the texture, or null and a message naming the file.
struct TextureResult {
    std::shared_ptr<Texture> texture;
    std::string error;
    bool ok() const { return texture != nullptr; }
};

/// A 2D RGBA8 texture. It keeps its pixels in memory and uploads them on first use by the GPU (and again
/// after setImage), so it can be made and inspected with no graphics device. Shared by materials.
class Texture : public Asset {
public:
    Texture();
    /// A texture holding these pixels (row 0 at the bottom).
    explicit Texture(Image image);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Reads a PNG or JPEG file.
    static TextureResult load(const std::string& path);

    virtual int width() const { return m_image.width; }
    virtual int height() const { return m_image.height; }
    /// The pixels in memory (empty for render textures).
    const Image& image() const { return m_image; }
    void setImage(Image image);

    TextureWrapMode wrapMode() const { return m_wrap; }
    void setWrapMode(TextureWrapMode mode);
    FilterMode filterMode() const { return m_filter; }
    void setFilterMode(FilterMode mode);

    /// True for RenderTexture.
    virtual bool isRenderTexture() const { return false; }

    /// Renderer internals: the texture on the graphics device, made or refreshed on demand; none without a
    /// graphics device.
    virtual TextureHandle gpuTexture();

protected:
    Image m_image;
    TextureWrapMode m_wrap = TextureWrapMode::Repeat;
    FilterMode m_filter = FilterMode::Trilinear;
    TextureHandle m_gpu;
    bool m_pixelsDirty = true;
    bool m_samplingDirty = true;
};

} // namespace engine
