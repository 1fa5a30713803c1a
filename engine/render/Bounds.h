#pragma once
#include "engine/core/Math.h"

namespace engine {

/// An axis-aligned box as centre and extents (half the size), in the space of whoever holds it
/// (a mesh's local space, or world space for a renderer's bounds).
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center_, Vector3 extents_) : center(center_), extents(extents_) {}
    /// The box that spans two corners.
    static Bounds fromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    /// Full size (twice the extents).
    Vector3 size() const { return extents * 2.0f; }

    /// Grows the box to hold the point.
    void encapsulate(Vector3 point);
    /// Grows the box to hold another box.
    void encapsulate(const Bounds& other);
    bool contains(Vector3 point) const;
    bool intersects(const Bounds& other) const;
    /// The axis-aligned box around this box carried through an affine matrix (e.g. local to world).
    Bounds transformed(const Matrix4& matrix) const;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

} // namespace engine
