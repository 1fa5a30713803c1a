/*
 * Builds triangle meshes from box, revolved and swept shapes, places them by matrix and shades
 * them per vertex. The generators first push vertices with finished normals, then add faces
 * through quad and triangle, which take the winding from those normals; a generator must therefore
 * set normals before it indexes anything. Indices are local to their part. Ambient occlusion reads
 * the positions of all parts in the model together, so it belongs after the last part is added and
 * moved.
 */
#include "tools/modelgen/Geometry.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace modelgen {

namespace {
constexpr float kPi = 3.14159265358979f;

// The returned index is only valid within this part.
std::uint32_t push(Part& part, const Vertex& v) {
    part.vertices.push_back(v);
    return static_cast<std::uint32_t>(part.vertices.size() - 1);
}
} // namespace

void Part::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vertex& va = vertices[a];
    const Vertex& vb = vertices[b];
    const Vertex& vc = vertices[c];
    const glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    if (glm::dot(face, face) < 1e-14f) return; // a sliver at a pole or a flat stretch of zero length
    if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0.0f) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

// Corners go around the outline, with a-c as the diagonal. Each half is tested on its own, so a
// quad with one collapsed edge still yields its one real triangle.
void Part::quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
}

Part& Part::transform(const glm::mat4& m) {
    // Normals need the inverse transpose to stay perpendicular under uneven scale: scaling by (2,
    // 1, 1) turns the direction (1, 1, 0) into (0.5, 1, 0), not (2, 1, 0). The matrix must be
    // invertible, so no axis may be scaled to zero.
    const glm::mat3 n = glm::inverseTranspose(glm::mat3(m));
    for (Vertex& v : vertices) {
        v.position = glm::vec3(m * glm::vec4(v.position, 1.0f));
        v.normal = glm::normalize(n * v.normal);
    }
    // A mirroring matrix turns every face over; turn them back.
    if (glm::determinant(glm::mat3(m)) < 0.0f)
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            std::swap(indices[i + 1], indices[i + 2]);
    return *this;
}

// Chained calls apply in the order written, about the origin: translating by (1, 0, 0) and then
// rotating 90 about Y leaves the part's origin at (0, 0, -1).
Part& Part::translate(glm::vec3 offset) {
    return transform(glm::translate(glm::mat4(1.0f), offset));
}

// Angles are in degrees and apply Z first, then X, then Y, because the rightmost matrix acts
// first. With (90, 90, 0) the +Z direction goes to -Y and stays there; the opposite order would
// end at +X.
Part& Part::rotate(glm::vec3 e) {
    const glm::mat4 rz = glm::rotate(glm::mat4(1.0f), glm::radians(e.z), {0, 0, 1});
    const glm::mat4 rx = glm::rotate(glm::mat4(1.0f), glm::radians(e.x), {1, 0, 0});
    const glm::mat4 ry = glm::rotate(glm::mat4(1.0f), glm::radians(e.y), {0, 1, 0});
    return transform(ry * rx * rz);
}

std::size_t Model::triangleCount() const {
    std::size_t n = 0;
    for (const Part& p : parts)
        n += p.indices.size() / 3;
    return n;
}

namespace {

// Möller-Trumbore test: u and v are the hit's barycentric coordinates and t its distance along d.
// That distance compares with reach only because d has unit length. Triangles are hit from either
// side, since only a determinant near zero, a ray parallel to the plane, is rejected.
bool rayHits(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, glm::vec3 c, float reach) {
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const glm::vec3 s = o - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = glm::dot(e2, q) * inv;
    return t > 0.0f && t < reach;
}

} // namespace

// Sets ao on every vertex from the share of hemisphere rays blocked within reach. The cost grows
// with vertices times triangles, as each ray may walk the whole list.
void Model::bakeAmbientOcclusion(float reach, float strength) {
    struct Tri {
        glm::vec3 a, b, c, lo, hi;
    };
    std::vector<Tri> tris;
    for (const Part& part : parts)
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            const glm::vec3 a = part.vertices[part.indices[i]].position;
            const glm::vec3 b = part.vertices[part.indices[i + 1]].position;
            const glm::vec3 c = part.vertices[part.indices[i + 2]].position;
            tris.push_back({a, b, c, glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))});
        }
    // Fixed directions over the hemisphere (a spiral), so the same description always bakes the same.
    constexpr int kRays = 24;
    std::vector<glm::vec3> local;
    for (int i = 0; i < kRays; ++i) {
        // Equal steps in z cut the hemisphere into bands of equal area, so hits can be counted
        // without weights. The half step keeps z between about 0.98 and 0.02, never flat along the
        // surface.
        const float z = 1.0f - (static_cast<float>(i) + 0.5f) / kRays;
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = static_cast<float>(i) * 2.39996323f;
        local.emplace_back(r * std::cos(phi), r * std::sin(phi), z);
    }
    for (Part& part : parts)
        for (Vertex& v : part.vertices) {
            const glm::vec3 n = v.normal;
            // The helper axis switches to X when the normal is nearly vertical, where the cross
            // product with Y would shrink to zero and could not be normalized.
            const glm::vec3 t =
                glm::normalize(std::fabs(n.y) < 0.9f ? glm::cross(n, {0, 1, 0}) : glm::cross(n, {1, 0, 0}));
            const glm::vec3 bt = glm::cross(n, t);
            // Starting slightly off the surface keeps rays from hitting the triangles that share
            // this vertex.
            const glm::vec3 origin = v.position + n * (reach * 0.02f);
            const glm::vec3 lo = origin - glm::vec3(reach), hi = origin + glm::vec3(reach);
            int hits = 0;
            for (const glm::vec3& l : local) {
                const glm::vec3 d = t * l.x + bt * l.y + n * l.z;
                for (const Tri& tri : tris) {
                    // No ray leaves the cube of half-width reach around its origin, so triangles
                    // whose bounds miss that cube are skipped cheaply.
                    if (glm::any(glm::lessThan(tri.hi, lo)) || glm::any(glm::greaterThan(tri.lo, hi)))
                        continue;
                    if (rayHits(origin, d, tri.a, tri.b, tri.c, reach)) {
                        ++hits;
                        break;
                    }
                }
            }
            // The result runs from 1 (open) down to 1 - strength: 6 blocked rays of 24 at strength
            // 0.6 give 0.85.
            v.ao = 1.0f - strength * static_cast<float>(hits) / kRays;
        }
}

// Each of the six faces is a flat grid on the outer box, pulled onto the rounded surface.
// Neighbouring faces repeat their shared edge with matching normals but their own uv. The radius
// is limited to the smallest half extent; at zero, the collapsed grid cells are dropped by
// triangle and the edges stay hard.
Part roundedBox(glm::vec3 size, float radius, int segments, float uvTile) {
    const glm::vec3 h = size * 0.5f;
    radius = std::min({radius, h.x, h.y, h.z});
    segments = std::max(segments, 1);
    const glm::vec3 inner = h - glm::vec3(radius);
    // Grid lines along one axis: the rounded ends in equal angles, the flat middle as one span.
    auto lines = [&](float half) {
        std::vector<float> v;
        const float in = half - radius;
        // The tangent turns equal angles into grid offsets. With half 1, radius 0.5 and 2 segments
        // the upper lines lie at 0.5, 0.707 and 1.
        for (int k = segments; k >= 0; --k)
            v.push_back(-in - radius * std::tan(kPi / 4 * k / segments));
        for (int k = 0; k <= segments; ++k)
            v.push_back(in + radius * std::tan(kPi / 4 * k / segments));
        return v;
    };
    Part part;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const auto us = lines(h[ua]), vs = lines(h[va]);
            const auto first = static_cast<std::uint32_t>(part.vertices.size());
            glm::vec3 faceNormal(0.0f);
            faceNormal[axis] = sign;
            for (float vv : vs)
                for (float uu : us) {
                    glm::vec3 p(0.0f);
                    p[axis] = sign * h[axis];
                    p[ua] = uu;
                    p[va] = vv;
                    // The nearest point of the inner box is the centre of the rounding; the way
                    // from it to p gives the normal. With no radius that way has no length, hence
                    // the fallback to the face normal.
                    const glm::vec3 core = glm::clamp(p, -inner, inner);
                    const glm::vec3 out = p - core;
                    const float len = glm::length(out);
                    Vertex v;
                    v.normal = len > 1e-6f ? out / len : faceNormal;
                    v.position = core + v.normal * radius;
                    v.uv = glm::vec2(v.position[ua], v.position[va]) / uvTile;
                    push(part, v);
                }
            const auto w = static_cast<std::uint32_t>(us.size());
            for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
                for (std::uint32_t i = 0; i + 1 < w; ++i) {
                    const std::uint32_t a = first + j * w + i;
                    part.quad(a, a + 1, a + w + 1, a + w);
                }
        }
    return part;
}

// Revolves (radius, height) points about Y. Normals point to the right of the direction of travel,
// so a wall listed bottom to top faces outward and one listed top to bottom faces the axis.
Part lathe(const std::vector<glm::vec2>& profile, int segments, float uvTile) {
    Part part;
    const std::size_t n = profile.size();
    std::vector<glm::vec2> normals(n);
    std::vector<float> along(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        // A point listed twice makes a hard edge, each copy taking its slope from its own side. In
        // (1,0), (1,2), (1,2), (0,2) the first copy gets the wall normal (1,0) and the second the
        // lid normal (0,1).
        const bool hardBefore = k > 0 && profile[k - 1] == profile[k];
        const bool hardAfter = k + 1 < n && profile[k + 1] == profile[k];
        const glm::vec2 prev = k > 0 && !hardBefore ? profile[k - 1] : profile[k];
        const glm::vec2 next = k + 1 < n && !hardAfter ? profile[k + 1] : profile[k];
        glm::vec2 t = next - prev;
        if (glm::length(t) < 1e-9f) t = {0, 1};
        t = glm::normalize(t);
        normals[k] = {t.y, -t.x};
        if (k > 0) along[k] = along[k - 1] + glm::length(profile[k] - profile[k - 1]);
    }
    float widest = 0.0f;
    for (const glm::vec2& p : profile)
        widest = std::max(widest, p.x);
    // A whole number of repeats lets the texture meet itself at the seam: widest radius 0.5 with
    // tile 1 gives 3.14, rounded to 3. The seam column is stored twice, with u at 0 and at this
    // count.
    const float around = std::max(1.0f, std::round(2 * kPi * widest / uvTile));
    for (std::size_t k = 0; k < n; ++k)
        for (int j = 0; j <= segments; ++j) {
            const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const float c = std::cos(a), s = std::sin(a);
            Vertex v;
            v.position = {profile[k].x * c, profile[k].y, profile[k].x * s};
            v.normal = glm::normalize(glm::vec3(normals[k].x * c, normals[k].y, normals[k].x * s));
            v.uv = {around * static_cast<float>(j) / static_cast<float>(segments), along[k] / uvTile};
            push(part, v);
        }
    const auto w = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t k = 0; k + 1 < n; ++k) {
        if (profile[k] == profile[k + 1]) continue;
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            const std::uint32_t a = k * w + j;
            part.quad(a, a + 1, a + w + 1, a + w);
        }
    }
    return part;
}

// Carries a closed outline along the path, shape x along the frame's side and y along its up. The
// outline must not repeat its first point, and its average point should lie inside, as normals and
// caps are built from it.
Part sweep(const std::vector<glm::vec2>& shape, const std::vector<glm::vec3>& path, bool closedPath,
           bool smooth, glm::vec3 up, float uvTile) {
    Part part;
    const std::size_t m = shape.size(), n = path.size();
    glm::vec2 centre(0.0f);
    for (const glm::vec2& s : shape)
        centre += s;
    centre /= static_cast<float>(m);
    // Each outline edge's outward normal; smooth outlines share the average at the corners.
    std::vector<glm::vec2> edgeNormal(m);
    for (std::size_t e = 0; e < m; ++e) {
        const glm::vec2 d = shape[(e + 1) % m] - shape[e];
        glm::vec2 nrm = glm::normalize(glm::vec2(d.y, -d.x));
        // Flipping away from the centre lets the outline run either way round.
        if (glm::dot(nrm, (shape[e] + shape[(e + 1) % m]) * 0.5f - centre) < 0.0f) nrm = -nrm;
        edgeNormal[e] = nrm;
    }
    std::vector<float> perimeter(m + 1, 0.0f);
    for (std::size_t e = 0; e < m; ++e)
        perimeter[e + 1] = perimeter[e] + glm::length(shape[(e + 1) % m] - shape[e]);

    struct Frame {
        glm::vec3 origin, side, up, tangent;
        float along;
    };
    std::vector<Frame> frames;
    float along = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const glm::vec3 prev = k > 0 ? path[k - 1] : (closedPath ? path[n - 1] : path[k]);
        const glm::vec3 next = k + 1 < n ? path[k + 1] : (closedPath ? path[0] : path[k]);
        // The tangent spans both neighbours, so these must not coincide.
        const glm::vec3 t = glm::normalize(next - prev);
        glm::vec3 side = glm::cross(up, t);
        // When the path runs along up, the X axis stands in for it: with both on Y, side becomes
        // +Z.
        if (glm::length(side) < 1e-5f) side = glm::cross(glm::vec3(1, 0, 0), t);
        side = glm::normalize(side);
        if (k > 0) along += glm::length(path[k] - path[k - 1]);
        frames.push_back({path[k], side, glm::cross(t, side), t, along});
    }
    // The first ring is repeated with the full length, so v runs on over the closing span instead
    // of falling back to 0.
    if (closedPath)
        frames.push_back({path[0], frames[0].side, frames[0].up, frames[0].tangent,
                          along + glm::length(path[0] - path[n - 1])});
    const std::size_t rings = frames.size();

    auto place = [&](const Frame& f, glm::vec2 s) { return f.origin + f.side * s.x + f.up * s.y; };
    auto direct = [&](const Frame& f, glm::vec2 d) { return glm::normalize(f.side * d.x + f.up * d.y); };
    if (smooth) {
        const auto first = static_cast<std::uint32_t>(part.vertices.size());
        for (const Frame& f : frames)
            for (std::size_t i = 0; i <= m; ++i) {
                const std::size_t c = i % m;
                // Corner c joins edge c and the one before it; adding m first keeps the unsigned
                // subtraction from wrapping.
                const glm::vec2 nrm = glm::normalize(edgeNormal[c] + edgeNormal[(c + m - 1) % m]);
                push(part, {place(f, shape[c]), direct(f, nrm), {perimeter[i] / uvTile, f.along / uvTile}});
            }
        const auto w = static_cast<std::uint32_t>(m + 1);
        for (std::uint32_t k = 0; k + 1 < rings; ++k)
            for (std::uint32_t i = 0; i < m; ++i) {
                const std::uint32_t a = first + k * w + i;
                part.quad(a, a + 1, a + w + 1, a + w);
            }
    } else {
        // Each edge gets its own strip, two vertices per ring, so corners share no normals and
        // stay sharp.
        for (std::size_t e = 0; e < m; ++e) {
            const auto first = static_cast<std::uint32_t>(part.vertices.size());
            for (const Frame& f : frames) {
                const glm::vec3 nrm = direct(f, edgeNormal[e]);
                push(part, {place(f, shape[e]), nrm, {perimeter[e] / uvTile, f.along / uvTile}});
                push(part,
                     {place(f, shape[(e + 1) % m]), nrm, {perimeter[e + 1] / uvTile, f.along / uvTile}});
            }
            for (std::uint32_t k = 0; k + 1 < rings; ++k) {
                const std::uint32_t a = first + 2 * k;
                part.quad(a, a + 1, a + 3, a + 2);
            }
        }
    }
    // Open ends are closed by fans with their own vertices, whose flat normals point out along the
    // path.
    if (!closedPath)
        for (const Frame* f : {&frames.front(), &frames.back()}) {
            const glm::vec3 nrm = f == &frames.front() ? -f->tangent : f->tangent;
            const auto mid = push(part, {place(*f, centre), nrm, centre / uvTile});
            for (std::size_t i = 0; i < m; ++i)
                push(part, {place(*f, shape[i]), nrm, shape[i] / uvTile});
            for (std::uint32_t i = 0; i < m; ++i)
                part.triangle(mid, mid + 1 + i, mid + 1 + (i + 1) % static_cast<std::uint32_t>(m));
        }
    return part;
}

// Starts at the top and leaves out the repeated end point, since sweep closes the outline itself:
// 4 segments of radius 1 give (0,1), (1,0), (0,-1), (-1,0).
std::vector<glm::vec2> ellipse(glm::vec2 r, int segments) {
    std::vector<glm::vec2> points;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        points.emplace_back(r.x * std::sin(a), r.y * std::cos(a));
    }
    return points;
}

// Centred on the origin, so a sweep runs its path through the middle of the section.
std::vector<glm::vec2> rectangle(glm::vec2 size) {
    const glm::vec2 h = size * 0.5f;
    return {{-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}, {-h.x, -h.y}};
}

} // namespace modelgen
