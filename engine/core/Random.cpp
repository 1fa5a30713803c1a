#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {
// Our own reduction of the raw generator, so sequences do not depend on the standard library's
// distribution implementations.
std::mt19937_64& gen() {
    static std::mt19937_64 g(12345);
    return g;
}
} // namespace

void Random::setSeed(std::uint64_t seed) {
    gen().seed(seed);
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<std::int64_t>(gen()() % span));
}

float Random::value() {
    return static_cast<float>(gen()() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float lo, float hi) {
    return lo + (hi - lo) * value();
}

} // namespace engine
