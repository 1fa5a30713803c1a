#pragma once
#include "tools/texgen/Textures.h"

#include <string>

namespace texgen {

/// Writes the pixmap as an RGBA PNG, top row first; false when the file cannot be written.
bool writePng(const std::string& path, const Pixmap& pixmap);

} // namespace texgen
