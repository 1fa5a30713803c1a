#pragma once
#include <cstdint>
#include <vector>

namespace texgen {

/// RGBA8 pixels, top row first.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Pixmap(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 255) {}
    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

/// One texture the game ships: its file name (without ".png") and the painter that makes it.
struct TextureRecipe {
    const char* name;
    Pixmap (*paint)();
};

/// Every texture, in a fixed order. Each painter depends on nothing but its own constants, so the
/// same build always paints the same pixels, and every texture tiles without a seam.
const std::vector<TextureRecipe>& textureRecipes();

} // namespace texgen
