#pragma once
// Small helpers for pixel tests: colour comparison with tolerance and readable printing.
#include "engine/core/Math.h"
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace engine {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace engine

namespace gwtest {

/// Colours equal to within `tolerance` per component (8-bit rounding needs about 1/255); alpha ignored
/// unless `withAlpha`.
inline testing::AssertionResult colourNear(engine::Color actual, engine::Color expected,
                                           float tolerance = 0.02f, bool withAlpha = false) {
    const bool ok = std::abs(actual.r - expected.r) <= tolerance &&
                    std::abs(actual.g - expected.g) <= tolerance &&
                    std::abs(actual.b - expected.b) <= tolerance &&
                    (!withAlpha || std::abs(actual.a - expected.a) <= tolerance);
    if (ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                       << ", " << actual.a << ") is not near (" << expected.r << ", "
                                       << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

/// The pixel at the centre of an image.
inline engine::Color centre(const engine::Image& image) {
    return image.pixel(image.width / 2, image.height / 2);
}

} // namespace gwtest
