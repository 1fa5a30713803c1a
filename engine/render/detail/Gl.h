#pragma once
// The one place the renderer includes OpenGL ES. Only .cpp files of engine/render include this header.
#include <GLES3/gl3.h>

namespace engine::detail {

/// Logs any pending GL errors with the place they were noticed; returns true when there were none.
bool checkGl(const char* where);

} // namespace engine::detail
