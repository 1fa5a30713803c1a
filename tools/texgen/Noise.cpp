/*
 * Makes repeatable noise without stored tables: lattice points are hashed to values, the values
 * are blended across each cell, and layers of that are summed. Results depend only on the
 * arguments.
 */
#include "tools/texgen/Noise.h"

#include <cmath>

namespace texgen {

std::uint32_t hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float hash01(int x, int y, std::uint32_t seed) {
    // The top 24 bits fit a float exactly, and both 0 and 1 can occur.
    return static_cast<float>(hash(x, y, seed) >> 8) / 16777215.0f;
}

namespace {

// The second % handles negatives: wrap(-1, 4) goes through -1 and 3 to 3.
int wrap(int i, int n) {
    return ((i % n) + n) % n;
}
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

float valueNoise(float u, float v, int cells, std::uint32_t seed) {
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    // With 4 cells, u = 0.95 lies between columns 3 and 0, which closes the seam.
    const int ax = wrap(x0, cells), bx = wrap(x0 + 1, cells);
    const int ay = wrap(y0, cells), by = wrap(y0 + 1, cells);
    const float a = hash01(ax, ay, seed), b = hash01(bx, ay, seed);
    const float c = hash01(ax, by, seed), d = hash01(bx, by, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float u, float v, int cells, int octaves, std::uint32_t seed) {
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(u, v, cells << o, seed + static_cast<std::uint32_t>(o) * 7919u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; at least one is needed to avoid 0 / 0.
    return sum / total;
}

} // namespace texgen
