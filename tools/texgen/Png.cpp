#include "tools/texgen/Png.h"

// libstb carries the stb_image_write implementation; only the declarations are wanted here.
#include <stb_image_write.h>

namespace texgen {

bool writePng(const std::string& path, const Pixmap& pixmap) {
    return stbi_write_png(path.c_str(), pixmap.width, pixmap.height, 4, pixmap.rgba.data(),
                          pixmap.width * 4) != 0;
}

} // namespace texgen
