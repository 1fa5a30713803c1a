#pragma once
#include <cstdint>

namespace texgen {

/// A well-mixed 32-bit hash of a lattice point and a seed.
std::uint32_t hash(int x, int y, std::uint32_t seed);
/// The hash as a float in 0..1.
float hash01(int x, int y, std::uint32_t seed);

/// Smooth value noise in 0..1 at (u, v) in texture space (0..1 across the texture), with `cells` lattice
/// cells across; it repeats with period 1 in u and v, so a texture made from it tiles without a seam.
float valueNoise(float u, float v, int cells, std::uint32_t seed);

/// Sum of `octaves` layers of value noise, each with twice the cells and half the weight of the last,
/// normalised to 0..1; tiles like valueNoise.
float fbm(float u, float v, int cells, int octaves, std::uint32_t seed);

} // namespace texgen
