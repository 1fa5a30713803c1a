/*
 * Moves pictures between files and RGBA8 pixels in memory. Both loaders have stb_image decode to
 * four channels and end in fromStb(), which copies the pixels, frees stb's buffer and puts the
 * bottom row first. writePng() flips a copy back, encodes it in memory and then writes the file.
 * Decoding and file errors come back as messages that begin with the name given.
 */
#include "engine/render/Image.h"

#include "engine/core/Assert.h"

// libstb carries the stb_image and stb_image_write implementations; only the declarations are wanted here.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace engine {

namespace {

// Clamps first, since a value outside 0 to 255 would not survive the cast, then rounds to the
// nearest: 0.2 gives 51 and 1.7 gives 255.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::lrint(math::clamp01(v) * 255.0f));
}

// Takes over `data` and frees it once copied. Null means that decoding failed, and stb is asked
// for the reason.
ImageResult fromStb(unsigned char* data, int w, int h, const std::string& name) {
    ImageResult result;
    if (!data) {
        const char* reason = stbi_failure_reason();
        result.error = name + ": cannot read image (" + (reason ? reason : "unknown format") + ")";
        return result;
    }
    result.image.width = w;
    result.image.height = h;
    // Widened before multiplying so that the byte count is not worked out in int. Four bytes per
    // pixel holds because both callers ask stb for four channels.
    result.image.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    // Files store the top row first; GL and screen space start at the bottom.
    result.image.flipVertically();
    return result;
}

} // namespace

// Negative sizes become 0, which leaves an empty image.
Image::Image(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t c[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::memcpy(&pixels[i], c, 4);
}

Color Image::pixel(int x, int y) const {
    GW_ASSERT(x >= 0 && y >= 0 && x < width && y < height, "Image::pixel(): coordinates outside the image");
    // In an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::setPixel(int x, int y, Color c) {
    GW_ASSERT(x >= 0 && y >= 0 && x < width && y < height,
              "Image::setPixel(): coordinates outside the image");
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    // Rounding to a byte means pixel() may return a slightly different value: 0.3 is stored as 76
    // or 77 and not exactly.
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

void Image::flipVertically() {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Stops halfway, as going on would swap each pair back. The middle row of an odd height stays
    // in place.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
}

ImageResult loadImage(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb expand to RGBA whatever the file holds; `channels` receives the
    // file's own count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    return fromStb(data, w, h, path);
}

ImageResult loadImageFromMemory(const void* data, std::size_t size, const std::string& nameForErrors) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(static_cast<const unsigned char*>(data),
                                                  static_cast<int>(size), &w, &h, &channels, 4);
    return fromStb(pixels, w, h, nameForErrors);
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
    if (image.empty()) {
        if (error) *error = path + ": cannot write an empty image";
        return false;
    }
    Image topDown = image;
    topDown.flipVertically();
    // Encoded in memory and written here, so that a short write or a failed close (a full disk) is seen:
    // stb's own file writer does not check them.
    std::string png;
    // Must stay without captures to convert to the plain function pointer stb takes, so the string
    // travels through `context`.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, topDown.width, topDown.height, 4, topDown.pixels.data(),
                                topDown.width * 4)) {
        if (error) *error = path + ": cannot encode PNG";
        return false;
    }
    // Opening empties an existing file, so a failure after this point has already lost the earlier
    // picture.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = path + ": cannot write PNG file (" + std::strerror(errno) + ")";
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Saved now because fclose() may change errno. The close runs even after a short write, to
    // release the file, and buffered bytes may first fail there.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (error)
            *error = path + ": cannot write PNG file (" + std::strerror(written ? errno : writeErrno) + ")";
        // A torn file must not pass for a screenshot; only a regular file is ours to take away.
        struct stat st;
        // lstat() does not follow links, so a symbolic link or a device at this path is left in
        // place.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace engine
