#pragma once
#include "engine/render/Texture.h"

namespace engine {

/// A texture that cameras render into: an RGBA8 colour buffer (the engine's default colour format) and an
/// optional depth buffer of 16 or 24 bits. GPU storage is made on first use; without a graphics device it
/// only records its size. Made by whoever renders into it (a portal owns its view textures).
class RenderTexture final : public Texture {
public:
    /// width and height in pixels (at least 1); depthBits 0, 16 or 24.
    RenderTexture(int width, int height, int depthBits);
    ~RenderTexture() override;

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    /// Bits of the depth buffer: 0, 16 or 24.
    int depth() const { return m_depth; }
    bool isRenderTexture() const override { return true; }

    /// Makes the GPU storage now; false without a graphics device.
    bool create();
    /// True once GPU storage exists for the current device.
    bool isCreated() const;
    /// Frees the GPU storage; the next use makes it again.
    void release();

    /// Trades GPU images with `other`, which must have the same size and depth: each then holds what the
    /// other held. The cheap way to keep a drawn image and draw the next into the one kept before.
    void swapContents(RenderTexture& other);

    TextureHandle gpuTexture() override;
    /// Renderer internals: the target on the graphics device drawing into this texture, made on demand;
    /// none without a graphics device.
    RenderTargetHandle gpuTarget();

private:
    int m_width;
    int m_height;
    int m_depth;
    RenderTargetHandle m_target;
};

} // namespace engine
