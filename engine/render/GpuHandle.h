#pragma once
#include <cstdint>

namespace engine {

/// A GPU object the graphics device made for a resource: the device's own number for it and the device
/// generation it belongs to, so that it reads as gone once another device (or none) is attached. The
/// device alone knows what stands behind the number.
template <typename Tag>
struct GpuHandle {
    std::uint32_t id = 0; ///< 0: nothing made
    std::uint32_t generation = 0;
    explicit operator bool() const { return id != 0; }
};

/// A texture on the device.
using TextureHandle = GpuHandle<struct TextureHandleTag>;
/// Something the device draws into: a colour texture, its framebuffer and an optional depth buffer.
using RenderTargetHandle = GpuHandle<struct RenderTargetHandleTag>;

} // namespace engine
