#pragma once
// The one place the renderer includes OpenGL ES. Only .cpp files of engine/render include this header.
#include <GLES3/gl3.h>

namespace engine::detail {

// GL_EXT_texture_filter_anisotropic, not in the core headers.
inline constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
inline constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

/// Logs any pending GL errors with the place they were noticed; returns true when there were none.
bool checkGl(const char* where);

} // namespace engine::detail
