/*
 * Grows, tests and transforms boxes kept as centre and extents. Growing goes through the two
 * corners and back; the tests compare centre distances axis by axis, and boxes that only touch
 * count as intersecting.
 */
#include "engine/render/Bounds.h"

#include <cmath>

namespace engine {

void Bounds::encapsulate(Vector3 point) {
    *this = fromMinMax(glm::min(min(), point), glm::max(max(), point));
}

void Bounds::encapsulate(const Bounds& other) {
    *this = fromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

bool Bounds::contains(Vector3 point) const {
    return glm::all(glm::lessThanEqual(glm::abs(point - center), extents));
}

bool Bounds::intersects(const Bounds& other) const {
    return glm::all(glm::lessThanEqual(glm::abs(other.center - center), extents + other.extents));
}

Bounds Bounds::transformed(const Matrix4& m) const {
    // Arvo's method: the new extents are the absolute linear part applied to the old ones.
    const Vector3 c = Vector3(m * Vector4(center, 1.0f));
    // glm indexes m[column][row]. Extents (2, 1, 0) turned 90 degrees about z become (1, 2, 0).
    Vector3 e{0.0f};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            e[row] += std::abs(m[col][row]) * extents[col];
    }
    return {c, e};
}

} // namespace engine
