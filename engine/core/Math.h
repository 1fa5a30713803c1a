#pragma once
// Math types and the engine's coordinate conventions.
//
// Left-handed: +X right, +Y up, +Z forward; 1 unit = 1 m; API angles in degrees.
// Quaternions are Hamilton (x, y, z, w); (a * b) * v == a * (b * v). Euler (x, y, z) degrees compose as
// Y(y) * X(x) * Z(z): z about Z first, then x about X, then y about Y, all about world axes.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
using Matrix3 = glm::mat3;

/// A colour as four 32-bit floats, 0 to 1 each.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
    Vector4 toVec4() const { return {r, g, b, a}; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vector3 kRight{1, 0, 0};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kForward{0, 0, 1};

/// A quaternion from components in (x, y, z, w) order (glm's constructor takes w first).
inline Quaternion quat(float x, float y, float z, float w) {
    return Quaternion(w, x, y, z);
}
inline Quaternion identity() {
    return Quaternion(1, 0, 0, 0);
}

/// Rotation of `degrees` about `axis`; the axis length is ignored; a zero axis gives identity.
Quaternion angleAxis(float degrees, Vector3 axis);
/// Rotation from Euler degrees: Y(e.y) * X(e.x) * Z(e.z).
Quaternion euler(Vector3 degrees);
/// Euler degrees rebuilt from a rotation, each in [0, 360); x is limited to +-90 (reads [0,90] or [270,360)).
Vector3 toEuler(Quaternion q);
/// Rotation whose local +Z is `forward` and local +Y is as close to `up` as possible. A zero forward gives
/// identity; a forward parallel to up gives the shortest turn of +Z onto forward. Never NaN.
Quaternion lookRotation(Vector3 forward, Vector3 up = kUp);
/// Shortest rotation turning direction `from` onto direction `to`.
Quaternion fromToRotation(Vector3 from, Vector3 to);
/// Angle in degrees between two rotations (0 to 180).
float angle(Quaternion a, Quaternion b);
/// Spherical interpolation, t clamped to [0, 1].
Quaternion slerp(Quaternion a, Quaternion b, float t);
/// Renormalises, returning identity for a zero quaternion.
Quaternion normalize(Quaternion q);

/// Rounds to nearest with exact halves to the even neighbour (10.5 -> 10, 11.5 -> 12).
inline float round(float v) {
    return std::nearbyint(v);
}
inline int roundToInt(float v) {
    return static_cast<int>(std::lrint(v));
}

inline float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
/// Moves `current` toward `target` by at most `maxDelta`.
float moveTowards(float current, float target, float maxDelta);
Vector3 moveTowards(Vector3 current, Vector3 target, float maxDelta);
/// Wraps degrees into [0, 360).
float wrapDegrees(float degrees);

/// Translation * rotation * scale.
Matrix4 trs(Vector3 position, Quaternion rotation, Vector3 scale);
/// Perspective projection for a left-handed view space (+Z forward) into GL clip space.
/// fovY in degrees.
Matrix4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);

/// Nearly-equal tests for tests and tolerant comparisons.
bool approx(Vector3 a, Vector3 b, float eps = 1e-5f);
/// True when both rotate every vector the same way (q and -q are equal).
bool approx(Quaternion a, Quaternion b, float eps = 1e-5f);

std::string toString(Vector3 v);
std::string toString(Quaternion q);

} // namespace math
} // namespace engine
