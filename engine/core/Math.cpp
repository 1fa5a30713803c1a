/*
 * Builds and converts rotations, vectors and matrices on top of glm, in degrees and left-handed
 * axes. The rotation builders rest on angleAxis(), fromToRotation() and normalize(), which fall
 * back to identity where a length is too small to divide by. toEuler() is the inverse of euler()
 * and depends on its Y * X * Z order, so the two must change together.
 */
#include "engine/core/Math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdio>

namespace engine::math {

Quaternion angleAxis(float degrees, Vector3 axis) {
    float len = glm::length(axis);
    if (len < 1e-12f) return identity();
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quaternion euler(Vector3 d) {
    return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

float wrapDegrees(float degrees) {
    float v = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
    if (v < 0) v += 360.0f;
    if (v >= 360.0f) v = 0.0f; // a tiny negative value rounds up to exactly 360
    return v + 0.0f;           // and -0 reads as 0
}

Vector3 toEuler(Quaternion q) {
    q = normalize(q);
    Matrix3 m = glm::mat3_cast(q); // m[column][row]
    auto r = [&](int row, int col) { return m[col][row]; };
    // In a Y * X * Z matrix this element is -sin(x). Rounding can push it just past 1, where asin
    // would give NaN, hence the clamp.
    float sx = std::clamp(-r(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // The limit is reached at about 89.7 degrees of pitch; beyond it both atan2 arguments get
    // close to zero and the angles turn unstable.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {
        // Looking straight up or down: yaw and roll share one axis; keep it all in yaw.
        y = std::atan2(-r(2, 0), r(0, 0));
        z = 0.0f;
    }
    return {wrapDegrees(x * kRad2Deg), wrapDegrees(y * kRad2Deg), wrapDegrees(z * kRad2Deg)};
}

Quaternion fromToRotation(Vector3 from, Vector3 to) {
    float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-12f || lt < 1e-12f) return identity();
    Vector3 a = from / lf, b = to / lt;
    float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity();
    // Near 180 degrees the cross product vanishes and gives no axis, so one is picked here.
    if (d <= -1.0f + 1e-7f) {
        // Opposite: any perpendicular axis works; prefer one built from +X, else +Y.
        Vector3 axis = glm::cross(kRight, a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, a);
        return angleAxis(180.0f, axis);
    }
    Vector3 c = glm::cross(a, b);
    // (cross, 1 + dot) points along the half-angle quaternion, so normalising is enough and no
    // trigonometry is needed. From +Z to +X it is (0, 1, 0, 1), a 90 degree turn about Y.
    return normalize(quat(c.x, c.y, c.z, 1.0f + d));
}

Quaternion lookRotation(Vector3 forward, Vector3 up) {
    float lf = glm::length(forward);
    if (lf < 1e-12f) return identity();
    Vector3 z = forward / lf;
    Vector3 x = glm::cross(up, z);
    float lx = glm::length(x);
    // A zero up vector also lands here, as its cross product is zero too.
    if (lx < 1e-6f) return fromToRotation(kForward, z);
    x /= lx;
    // z and x are already perpendicular unit vectors, so y needs no normalising.
    Vector3 y = glm::cross(z, x);
    return normalize(glm::quat_cast(Matrix3(x, y, z)));
}

float angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as the same rotation, and the min keeps rounding from
    // taking acos out of its range.
    float d = std::min(1.0f, std::abs(glm::dot(normalize(a), normalize(b))));
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quaternion slerp(Quaternion a, Quaternion b, float t) {
    return normalize(glm::slerp(a, b, clamp01(t)));
}

Quaternion normalize(Quaternion q) {
    float len = glm::length(q);
    // A NaN or infinite length also gives identity, so bad components do not spread.
    if (len < 1e-20f || !std::isfinite(len)) return identity();
    return q / len;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 moveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float len = glm::length(d);
    // The zero test matters when maxDelta is negative and the points coincide: the division below
    // would give NaN.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

Matrix4 trs(Vector3 p, Quaternion r, Vector3 s) {
    Matrix4 m = glm::mat4_cast(r);
    // Scaling the columns of the rotation equals rotation * scale, so the scale acts along the
    // object's local axes.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(p, 1.0f);
    return m;
}

Matrix4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    // LH_NO means left-handed view space and depth from -1 to 1 after the divide, as GL expects.
    return glm::perspectiveLH_NO(fovYDegrees * kDeg2Rad, aspect, nearPlane, farPlane);
}

bool approx(Vector3 a, Vector3 b, float eps) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(eps)));
}

bool approx(Quaternion a, Quaternion b, float eps) {
    // Both must be unit quaternions. The dot is the cosine of half the angle between them, so an
    // eps of 1e-5 accepts about half a degree.
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) <= eps;
}

std::string toString(Vector3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

std::string toString(Quaternion q) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", q.x, q.y, q.z, q.w);
    return buf;
}

} // namespace engine::math
