#pragma once
#include <cstdint>

namespace engine {

/// The engine's one random source; seeded by `--seed` so runs repeat.
class Random {
public:
    static void setSeed(std::uint64_t seed);
    /// An integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    /// A float in [0, 1].
    static float value();
};

} // namespace engine
