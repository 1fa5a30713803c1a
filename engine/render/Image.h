#pragma once
#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// RGBA8 pixels in memory, row 0 at the bottom (GL's order, and screen space's: origin bottom left).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; ///< width * height * 4 bytes, rows bottom to top

    Image() = default;
    /// An image of the given size filled with one colour.
    Image(int width, int height, Color fill = Color(0, 0, 0, 0));

    bool empty() const { return width <= 0 || height <= 0; }
    /// The pixel at (x, y), y counted from the bottom; components 0 to 1.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color colour);
    /// Mirrors the rows (bottom-up <-> top-down).
    void flipVertically();
};

/// Result of reading an image file: an image, or an empty one and a message naming the file.
struct ImageResult {
    Image image;
    std::string error;
    bool ok() const { return error.empty(); }
};

/// Reads a PNG or JPEG file (any format stb_image reads) into RGBA8, bottom row first.
ImageResult loadImage(const std::string& path);
/// Decodes a PNG or JPEG held in memory; `nameForErrors` names it in the message.
ImageResult loadImageFromMemory(const void* data, std::size_t size, const std::string& nameForErrors);
/// Writes an image as a PNG file (top row first, as viewers expect). Returns false and fills `error` on
/// failure.
bool writePng(const std::string& path, const Image& image, std::string* error = nullptr);

} // namespace engine
