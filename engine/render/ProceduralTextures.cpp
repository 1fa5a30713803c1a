/*
 * Paints small textures in code: each generator fills an Image texel by texel, and make() moves it
 * into a named Texture. Round marks share outlinedRound(), which works out smooth edges from the
 * distance to the centre. Patterns keep the wrap mode a Texture starts with, while spots, marks
 * and the frame switch to Clamp. builtin() picks a generator by name, runs it with its default
 * arguments and caches the result for later callers.
 */
#include "engine/render/ProceduralTextures.h"

#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace engine::procedural {

namespace {

// Blends alpha as well and does not clamp t; noise() passes values from 0 to 1.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::shared_ptr<Texture> make(Image image, const char* name) {
    auto t = std::make_shared<Texture>(std::move(image));
    t->setName(name);
    return t;
}

// Unsigned arithmetic wraps by definition, so the same inputs give the same value on every
// platform. Changing a constant or a shift changes the picture for every existing seed.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

} // namespace

std::shared_ptr<Texture> checker(int size, int cells, Color a, Color b) {
    size = std::max(size, 1);
    // Limits each square to at least one texel. size has to be raised to 1 first, because
    // std::clamp needs its lower bound not to exceed the upper.
    cells = std::clamp(cells, 1, size);
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Multiplying before dividing spreads a remainder over the squares: size 10 with 4
            // cells gives widths of 3, 2, 3 and 2.
            const int cx = x * cells / size, cy = y * cells / size;
            image.setPixel(x, y, (cx + cy) % 2 == 0 ? a : b);
        }
    }
    return make(std::move(image), "Checker");
}

std::shared_ptr<Texture> grid(int size, int cells, int lineWidth, Color background, Color line) {
    size = std::max(size, 1);
    cells = std::clamp(cells, 1, size);
    // Rounds down, so when size is not a multiple of cells a partial cell is left at the far edge.
    const int step = std::max(size / cells, 1);
    Image image(size, size, background);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Half the line on each side of every cell edge, so the texture tiles without a double line.
            const int dx = std::min(x % step, step - 1 - x % step);
            const int dy = std::min(y % step, step - 1 - y % step);
            // dx and dy count texels from the nearest cell edge, starting at 0. A lineWidth of 2
            // accepts only 0, one texel on each side; a lineWidth of 0 draws nothing.
            if (dx * 2 < lineWidth || dy * 2 < lineWidth) image.setPixel(x, y, line);
        }
    }
    return make(std::move(image), "Grid");
}

std::shared_ptr<Texture> noise(int size, int frequency, std::uint32_t seed, Color a, Color b) {
    size = std::max(size, 1);
    frequency = std::max(frequency, 1);
    std::vector<float> lattice(static_cast<std::size_t>(frequency) * frequency);
    for (int y = 0; y < frequency; ++y) {
        for (int x = 0; x < frequency; ++x) {
            // The low 16 bits divided by 65535 give a value from 0 to 1, both ends included.
            lattice[static_cast<std::size_t>(y * frequency + x)] =
                static_cast<float>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) &
                                   0xffffu) /
                65535.0f;
        }
    }
    // Wraps lattice coordinates, so the column past the last is column 0 again and opposite
    // borders match when tiled. Adding frequency before the second modulo handles negatives: -1
    // with frequency 8 becomes 7.
    auto at = [&](int x, int y) {
        x = ((x % frequency) + frequency) % frequency;
        y = ((y % frequency) + frequency) % frequency;
        return lattice[static_cast<std::size_t>(y * frequency + x)];
    };
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Texel to lattice coordinates: with size 256 and frequency 8, x = 48 gives 1.5,
            // halfway between columns 1 and 2.
            const float fx = static_cast<float>(x) * frequency / size,
                        fy = static_cast<float>(y) * frequency / size;
            const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
            float tx = fx - ix, ty = fy - iy;
            // Smoothstep has zero slope at 0 and 1, which hides the creases that plain linear
            // blending would leave along lattice lines; 0.25 becomes about 0.156.
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
            const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
            image.setPixel(x, y, mix(a, b, top + (bottom - top) * ty));
        }
    }
    return make(std::move(image), "Noise");
}

std::shared_ptr<Texture> softSpot(int size) {
    size = std::max(size, 2);
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampling at texel centres keeps the spot symmetrical: for size 64 the outermost
            // columns sit at -0.984 and +0.984.
            const float dx = (static_cast<float>(x) + 0.5f) / size * 2 - 1,
                        dy = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
            // Without the cap the corners would light up again, since (1 - d) squared grows once d
            // passes 1.
            const float d = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
            const float a = (1 - d) * (1 - d);
            image.setPixel(x, y, Color(1, 1, 1, a));
        }
    }
    auto t = make(std::move(image), "Particle");
    // Repeating would let filtering at one border pick up texels from the opposite one.
    t->setWrapMode(TextureWrapMode::Clamp);
    return t;
}

namespace {

/// Coverage of a band from `inner` to `outer` (fractions of the radius) at distance `d`, edges smoothed
/// over about one texel (`soft`).
float band(float d, float inner, float outer, float soft) {
    // Coverage is exactly 0.5 on the edge and reaches 0 or 1 half of `soft` to either side.
    const float in = std::clamp((d - inner) / soft + 0.5f, 0.0f, 1.0f);
    const float out = std::clamp((outer - d) / soft + 0.5f, 0.0f, 1.0f);
    return std::min(in, out);
}

/// A round mark: white from `inner` to `outer` of the radius, framed on both sides by black bands
/// `outline` wide, so a tinted mark reads on light and on dark backgrounds alike.
std::shared_ptr<Texture> outlinedRound(int size, float inner, float outer, float outline, const char* name) {
    Image image(size, size);
    // The radius 1 spans size / 2 texels, so this is the width of one texel.
    const float soft = 2.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / size * 2 - 1,
                        dy = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            // A disc (inner 0) has no inner edge at all.
            const float from = inner > 0.0f ? inner : -1.0f;
            // With `from` at -1 the inner edge lies far below any distance, so the centre of a
            // disc is fully covered.
            const float white = band(d, from, outer, soft);
            const float all = band(d, inner > 0.0f ? inner - outline : -1.0f, outer + outline, soft);
            // Inside the white band the pixel is white; around it black, with the whole mark's coverage as
            // alpha.
            const float k = all > 0.0f ? white / all : 0.0f;
            // For the ring, d = 0.7 gives opaque white and d = 0.9 opaque black; at d = 0.8 white
            // is half covered, so k is 0.5 with alpha still 1.
            image.setPixel(x, y, Color(k, k, k, all));
        }
    auto t = make(std::move(image), name);
    t->setWrapMode(TextureWrapMode::Clamp);
    return t;
}

} // namespace

std::shared_ptr<Texture> disc(int size) {
    // 0.88 plus the 0.1 outline ends at 0.98, just inside the square, so the outline is not cut
    // off at the borders.
    return outlinedRound(size, 0.0f, 0.88f, 0.1f, "Disc");
}

std::shared_ptr<Texture> ring(int size) {
    return outlinedRound(size, 0.6f, 0.8f, 0.14f, "Ring");
}

std::shared_ptr<Texture> frame(int size) {
    Image image(size, size);
    const int edge = std::max(1, size / 16);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance to the nearest border, 0 for the outermost texels; at size 64 the edge
            // takes distances 0 to 3.
            const int d = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
            // The transparent middle is white too, so filtering across the edge fades only alpha
            // and leaves no dark fringe.
            image.setPixel(x, y, d < edge ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0));
        }
    auto t = make(std::move(image), "Frame");
    t->setWrapMode(TextureWrapMode::Clamp);
    return t;
}

std::shared_ptr<Texture> builtin(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Texture> t;
    if (name == "white")
        t = make(Image(4, 4, Color(1, 1, 1, 1)), "White");
    else if (name == "black")
        t = make(Image(4, 4, Color(0, 0, 0, 1)), "Black");
    else if (name == "grey")
        t = make(Image(4, 4, Color(0.5f, 0.5f, 0.5f, 1)), "Grey");
    else if (name == "checker")
        t = checker();
    else if (name == "grid")
        t = grid();
    else if (name == "noise")
        t = noise();
    else if (name == "particle")
        t = softSpot();
    else if (name == "disc")
        t = disc();
    else if (name == "ring")
        t = ring();
    else if (name == "frame")
        t = frame();
    // Only known names are stored; the cached reference keeps the texture alive until the program
    // ends, shared by all who ask for it.
    if (t) cache.emplace(std::string(name), t);
    return t;
}

} // namespace engine::procedural
