// The level textures. Two families carry the game's visual language: walls that take portals are light,
// smooth and plain ("panel"), everything else is dark and rough ("concrete", "floor", "metal"), so a
// player tells at a glance where a portal can go. Sizes stay small (64 to 256 texels) for phones; the
// renderer builds the mipmaps when it uploads them.
#include "tools/texgen/Textures.h"

#include "tools/texgen/Noise.h"

#include <algorithm>
#include <cmath>

namespace texgen {

namespace {

struct Rgb {
    float r, g, b;
};

std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

void put(Pixmap& p, int x, int y, Rgb c) {
    std::uint8_t* px = p.at(x, y);
    px[0] = byte(c.r);
    px[1] = byte(c.g);
    px[2] = byte(c.b);
    px[3] = 255;
}

Rgb scale(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

/// Distance in texels from (x, y) to the nearest edge of the tile grid with `tiles` tiles across.
float edgeDistance(int x, int y, int size, int tiles) {
    const int tile = size / tiles;
    const int tx = x % tile, ty = y % tile;
    const float dx = std::min(static_cast<float>(tx) + 0.5f, static_cast<float>(tile - tx) - 0.5f);
    const float dy = std::min(static_cast<float>(ty) + 0.5f, static_cast<float>(tile - ty) - 0.5f);
    return std::min(dx, dy);
}

/// Shading of a recessed seam along tile edges: dark in the groove, a faint bright lip beside it.
float seamShade(float distance, float groove, float darkness) {
    if (distance < groove) return 1.0f - darkness;
    if (distance < groove + 1.5f) return 1.0f + darkness * 0.25f;
    return 1.0f;
}

// Dark cast concrete: one 2 m panel a texture, with stains, pits and a recessed seam at the edge.
Pixmap concrete() {
    const int n = 256;
    Pixmap p(n, n);
    const Rgb base{0.26f, 0.27f, 0.30f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            const float stains = fbm(u, v, 4, 4, 11);
            const float grain = valueNoise(u, v, 128, 12);
            const float pit = hash01(x, y, 13) > 0.985f ? 0.7f : 1.0f;
            float k = 0.7f + 0.65f * stains + 0.3f * (grain - 0.5f);
            k *= pit * seamShade(edgeDistance(x, y, n, 1), 2.5f, 0.45f);
            put(p, x, y, scale(base, k));
        }
    return p;
}

// Portal panel: near white and smooth, a fine seam round each of four 1 m tiles; almost no noise, so
// it reads as plain beside the concrete.
Pixmap panel() {
    const int n = 128;
    Pixmap p(n, n);
    const Rgb base{0.82f, 0.83f, 0.86f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            float k = 0.97f + 0.04f * fbm(u, v, 2, 3, 21);
            k *= seamShade(edgeDistance(x, y, n, 2), 1.0f, 0.16f);
            put(p, x, y, scale(base, k));
        }
    return p;
}

// Dark floor plates, four across a texture, with a raised dot tread and worn patches.
Pixmap floor() {
    const int n = 256;
    Pixmap p(n, n);
    const Rgb base{0.21f, 0.22f, 0.23f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            const float wear = fbm(u, v, 4, 4, 31);
            float k = 0.8f + 0.5f * wear + 0.08f * (valueNoise(u, v, 64, 32) - 0.5f);
            // Tread: a dot every 8 texels inside each plate, lit on its upper side.
            const int cx = x % 8, cy = y % 8;
            const float d = std::hypot(static_cast<float>(cx) - 3.5f, static_cast<float>(cy) - 3.5f);
            if (d < 2.0f) k *= cy < 4 ? 1.22f : 0.9f;
            k *= seamShade(edgeDistance(x, y, n, 4), 1.5f, 0.5f);
            put(p, x, y, scale(base, k));
        }
    return p;
}

// Warning stripes for ledge rims and chasm edges: yellow and black at 45 degrees, a little worn.
Pixmap hazard() {
    const int n = 64;
    Pixmap p(n, n);
    const Rgb yellow{0.95f, 0.72f, 0.10f}, black{0.07f, 0.07f, 0.07f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            const bool stripe = ((x + y) / 16) % 2 == 0;
            const float wear = 0.85f + 0.25f * fbm(u, v, 4, 3, 41);
            put(p, x, y, scale(stripe ? yellow : black, wear));
        }
    return p;
}

// Brushed dark metal for trims, frames and ledges: streaks along the width.
Pixmap metal() {
    const int n = 128;
    Pixmap p(n, n);
    const Rgb base{0.30f, 0.32f, 0.35f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            const float streak = valueNoise(u * 0.125f + v, v, 128, 51);
            const float blotch = fbm(u, v, 2, 3, 52);
            put(p, x, y, scale(base, 0.75f + 0.35f * streak + 0.25f * blotch));
        }
    return p;
}

} // namespace

const std::vector<TextureRecipe>& textureRecipes() {
    static const std::vector<TextureRecipe> recipes = {
        {"concrete", concrete}, {"panel", panel}, {"floor", floor}, {"hazard", hazard}, {"metal", metal},
    };
    return recipes;
}

} // namespace texgen
