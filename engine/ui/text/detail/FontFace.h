#pragma once
// FreeType state shared by a Font and its atlases. Included only by the text module's sources.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <string>
#include <vector>

namespace engine::detail {

/// One FreeType library and face; the face reads from `data`, which must outlive it.
struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> data;
    std::string name;

    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

/// A FreeType size object: one per atlas, so atlases of one face at different sizes do not disturb
/// each other's scaling.
struct FaceSize {
    FT_Size size = nullptr;
};

} // namespace engine::detail
