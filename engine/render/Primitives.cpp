/*
 * Builds the engine's simple meshes in code: each shape function fills a Builder with vertices and
 * index triples, then calls build(), which settles the winding and moves the arrays into a Mesh.
 * Round sides come from lathe() and flat caps from disc(), while the cube, plane, quad and portal
 * shapes place their own vertices. Positions are repeated wherever normals or texture coordinates
 * must differ, as at cube edges or the seam of a lathe. builtin() maps names to these functions
 * and keeps what they return in a static cache, so equal names share one mesh.
 */
#include "engine/render/Primitives.h"

#include <cmath>
#include <map>
#include <string>

namespace engine::primitives {

namespace {

// The first three arrays run in parallel: entry i of each describes vertex i, so vertices must be
// added through vertex(), whose return value is the index that triangle() and quad() take. build()
// moves the arrays out, so one Builder serves one mesh.
struct Builder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t vertex(Vector3 p, Vector3 n, Vector2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }

    // Winding is fixed up afterwards, so triangles may be listed either way round.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // The corners must follow the outline, either way round, because the split runs along a-c;
    // crossing corners would give overlapping triangles.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }

    // Turns every triangle so that its clockwise front faces the way its vertex normals point.
    void orient() {
        // Written as i + 2 < size because the size is unsigned: size - 2 would wrap round for an
        // empty list.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vector3 &a = positions[indices[i]], &b = positions[indices[i + 1]],
                          &c = positions[indices[i + 2]];
            const Vector3 face = glm::cross(b - a, c - a);
            // Only the sign of the dot product matters, so the summed normals need no normalising.
            const Vector3 n = normals[indices[i]] + normals[indices[i + 1]] + normals[indices[i + 2]];
            // Swapping two corners reverses the winding and leaves the vertices alone. For example
            // (0,0,0), (1,0,0), (0,1,0) has a cross product along +Z; with normals along -Z the
            // dot product is -3, so the last two are exchanged.
            if (glm::dot(face, n) < 0.0f) std::swap(indices[i + 1], indices[i + 2]);
        }
    }

    std::shared_ptr<Mesh> build(const char* name) {
        // Must come before the moves below, since it reads the positions and normals.
        orient();
        auto mesh = std::make_shared<Mesh>(name);
        mesh->setVertices(std::move(positions));
        mesh->setNormals(std::move(normals));
        mesh->setUVs(std::move(uvs));
        mesh->setTriangles(std::move(indices));
        return mesh;
    }

    // A ring-by-segment grid on a surface of revolution around Y; f(v) gives (radius, y, normal r, normal y).
    template <class F>
    void lathe(int segments, int rings, float v0, float v1, F f) {
        // Indices start from the vertices already present, so several lathes can be stacked in one
        // Builder, as capsule() does.
        const auto base = static_cast<std::uint32_t>(positions.size());
        for (int r = 0; r <= rings; ++r) {
            // Both rings and segments are divisors, so each must be at least 1.
            const float v = v0 + (v1 - v0) * static_cast<float>(r) / static_cast<float>(rings);
            const Vector4 s = f(v);
            // Runs one past the last segment: the extra column repeats the first position with u =
            // 1 instead of 0. Sharing the first column would squeeze the whole texture backwards
            // into the last cell.
            for (int k = 0; k <= segments; ++k) {
                const float u = static_cast<float>(k) / static_cast<float>(segments);
                const float a = u * 2.0f * math::kPi;
                const float cx = std::sin(a), cz = std::cos(a);
                vertex({s.x * cx, s.y, s.x * cz}, glm::normalize(Vector3(s.z * cx, s.w, s.z * cz)), {u, v});
            }
        }
        const auto row = static_cast<std::uint32_t>(segments + 1);
        for (int r = 0; r < rings; ++r) {
            for (int k = 0; k < segments; ++k) {
                // With 32 segments a row holds 33 vertices, so with base 0, ring 1 and segment 2
                // start at 35 and the quad is 35, 36, 69, 68.
                const std::uint32_t i0 =
                    base + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(k);
                quad(i0, i0 + 1, i0 + row + 1, i0 + row);
            }
        }
    }

    // A cap has vertices of its own, even where it meets a side, so that its flat normal keeps the
    // edge hard. The sign of ny decides which way orient() turns the fan.
    void disc(float y, float radius, float ny, int segments) {
        const std::uint32_t centre = vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
        const auto first = static_cast<std::uint32_t>(positions.size());
        for (int k = 0; k <= segments; ++k) {
            const float a = static_cast<float>(k) / static_cast<float>(segments) * 2.0f * math::kPi;
            vertex({radius * std::sin(a), y, radius * std::cos(a)}, {0, ny, 0},
                   {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (int k = 0; k < segments; ++k) {
            triangle(centre, first + static_cast<std::uint32_t>(k),
                     first + static_cast<std::uint32_t>(k) + 1);
        }
    }
};

} // namespace

// Every face gets four vertices of its own, 24 in all, because the three faces that meet at a
// corner need different normals.
std::shared_ptr<Mesh> cube() {
    Builder b;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : axes) {
        // Two in-face axes: u to the viewer's right and v up, seen from outside the face.
        const Vector3 up = std::abs(n.y) > 0.5f ? Vector3(0, 0, n.y > 0 ? 1.0f : -1.0f) : Vector3(0, 1, 0);
        const Vector3 right = glm::cross(up, n);
        const Vector3 c = n * 0.5f;
        const std::uint32_t a = b.vertex(c - right * 0.5f - up * 0.5f, n, {0, 0});
        const std::uint32_t q = b.vertex(c + right * 0.5f - up * 0.5f, n, {1, 0});
        const std::uint32_t r = b.vertex(c + right * 0.5f + up * 0.5f, n, {1, 1});
        const std::uint32_t d = b.vertex(c - right * 0.5f + up * 0.5f, n, {0, 1});
        b.quad(a, q, r, d);
    }
    return b.build("Cube");
}

std::shared_ptr<Mesh> plane() {
    Builder b;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            // u and v run 0 to 1 and are also the position: u = 0 lands at x = -5 and u = 1 at x =
            // 5.
            const float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
            b.vertex({(u - 0.5f) * 10.0f, 0, (v - 0.5f) * 10.0f}, {0, 1, 0}, {u, v});
        }
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // A row has cells + 1 = 11 vertices, so cell x = 3, z = 2 starts at 25 and uses 25,
            // 26, 37, 36.
            const auto i = static_cast<std::uint32_t>(z * (cells + 1) + x);
            b.quad(i, i + 1, i + cells + 2, i + cells + 1);
        }
    }
    return b.build("Plane");
}

std::shared_ptr<Mesh> quad() {
    Builder b;
    const Vector3 n{0, 0, -1};
    // The compiler may evaluate these four calls in any order, so the vertex numbering is not
    // fixed; each argument still receives the index of its own corner.
    b.quad(b.vertex({-0.5f, -0.5f, 0}, n, {0, 0}), b.vertex({0.5f, -0.5f, 0}, n, {1, 0}),
           b.vertex({0.5f, 0.5f, 0}, n, {1, 1}), b.vertex({-0.5f, 0.5f, 0}, n, {0, 1}));
    return b.build("Quad");
}

std::shared_ptr<Mesh> sphere() {
    Builder b;
    b.lathe(32, 16, 0.0f, 1.0f, [](float v) {
        const float phi = (v - 0.5f) * math::kPi; // -90 to +90 degrees of latitude
        const float r = std::cos(phi), y = std::sin(phi);
        // (r, y) has length 1, so it serves as the normal, and half of it is the point on a sphere
        // of radius 0.5.
        return Vector4(0.5f * r, 0.5f * y, r, y);
    });
    return b.build("Sphere");
}

std::shared_ptr<Mesh> cylinder() {
    Builder b;
    // One ring is enough for a straight side; v = 0 gives y = -1 and v = 1 gives y = 1.
    b.lathe(32, 1, 0.0f, 1.0f, [](float v) { return Vector4(0.5f, v * 2.0f - 1.0f, 1.0f, 0.0f); });
    b.disc(1.0f, 0.5f, 1.0f, 32);
    b.disc(-1.0f, 0.5f, -1.0f, 32);
    return b.build("Cylinder");
}

std::shared_ptr<Mesh> capsule() {
    Builder b;
    // Bottom hemisphere, the side, the top hemisphere; v runs 0..1 over the whole height.
    const int capRings = 8;
    // v from 0 to 0.25 becomes a latitude from -90 to 0 degrees around a centre at y = -0.5. At v
    // = 0.125 that is -45 degrees: radius about 0.354, y about -0.854.
    b.lathe(32, capRings, 0.0f, 0.25f, [](float v) {
        const float phi = (v / 0.25f - 1.0f) * 0.5f * math::kPi;
        return Vector4(0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
    });
    // The side's end rings repeat the hemispheres' edge rings with the same positions and normals,
    // so no crease shows at the joins.
    b.lathe(32, 1, 0.25f, 0.75f, [](float v) { return Vector4(0.5f, (v - 0.5f) * 2.0f, 1.0f, 0.0f); });
    b.lathe(32, capRings, 0.75f, 1.0f, [](float v) {
        const float phi = (v - 0.75f) / 0.25f * 0.5f * math::kPi;
        return Vector4(0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
    });
    return b.build("Capsule");
}

std::shared_ptr<Mesh> portalSurface(float depth, int segments) {
    Builder b;
    const float rx = 0.5f, ry = 0.75f;
    auto uvOf = [&](Vector3 p) { return Vector2(p.x / (2 * rx) + 0.5f, p.y / (2 * ry) + 0.5f); };
    const Vector3 front{0, 0, -1};
    const std::uint32_t centre = b.vertex({0, 0, 0}, front, {0.5f, 0.5f});
    const auto rim = static_cast<std::uint32_t>(b.positions.size());
    for (int k = 0; k < segments; ++k) {
        const float a = static_cast<float>(k) / static_cast<float>(segments) * 2.0f * math::kPi;
        const Vector3 p{rx * std::cos(a), ry * std::sin(a), 0};
        b.vertex(p, front, uvOf(p));
    }
    const auto s = static_cast<std::uint32_t>(segments);
    // The modulo closes the fan on the first rim vertex. No seam copy is needed, because texture
    // coordinates come from the position and not from the angle.
    for (std::uint32_t k = 0; k < s; ++k)
        b.triangle(centre, rim + k, rim + (k + 1) % s);

    // A depth of 0 gives just the flat oval, and the test also keeps the division by depth * depth
    // below from dividing by zero.
    if (depth > 0.0f) {
        // The dome behind: rings of the oval shrinking towards a back point, normals pointing into the wall.
        const int rings = 4;
        // The dome starts with a second ring at z = 0 instead of reusing the front's rim, whose
        // normals face -Z.
        const auto base = static_cast<std::uint32_t>(b.positions.size());
        for (int r = 0; r < rings; ++r) {
            const float t = static_cast<float>(r) / rings; // 0 at the rim
            // Scale and z follow a quarter circle: at ring 2 of 4, t = 0.5, so the oval is about
            // 0.707 of its size at 0.707 of the depth. t stops at 0.75; the tip vertex closes the
            // rest.
            const float scale = std::cos(t * 0.5f * math::kPi);
            const float z = depth * std::sin(t * 0.5f * math::kPi);
            for (int k = 0; k < segments; ++k) {
                const float a = static_cast<float>(k) / static_cast<float>(segments) * 2.0f * math::kPi;
                const Vector3 p{rx * scale * std::cos(a), ry * scale * std::sin(a), z};
                // The gradient of the ellipsoid with half-axes rx, ry and depth, which is
                // perpendicular to its surface; scaling the position alone would tilt the normals.
                const Vector3 n =
                    glm::normalize(Vector3(p.x / (rx * rx), p.y / (ry * ry), z / (depth * depth)));
                b.vertex(p, n, uvOf(p));
            }
        }
        const std::uint32_t tip = b.vertex({0, 0, depth}, {0, 0, 1}, {0.5f, 0.5f});
        for (int r = 0; r + 1 < rings; ++r) {
            for (std::uint32_t k = 0; k < s; ++k) {
                const std::uint32_t i0 = base + static_cast<std::uint32_t>(r) * s;
                const std::uint32_t i1 = i0 + s;
                b.quad(i0 + k, i0 + (k + 1) % s, i1 + (k + 1) % s, i1 + k);
            }
        }
        const std::uint32_t last = base + static_cast<std::uint32_t>(rings - 1) * s;
        for (std::uint32_t k = 0; k < s; ++k)
            b.triangle(tip, last + k, last + (k + 1) % s);
    }
    return b.build("PortalSurface");
}

std::shared_ptr<Mesh> portalRim(float width, int segments) {
    Builder b;
    const float rx = 0.5f, ry = 0.75f;
    const Vector3 front{0, 0, -1};
    for (int k = 0; k <= segments; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(segments);
        const float a = u * 2.0f * math::kPi;
        const float c = std::cos(a), s = std::sin(a);
        // Vertices alternate: even indices lie on the inner edge, which matches the portal
        // surface's oval, and odd ones on the outer. The pair at k = segments repeats the first
        // with u = 1, so the quads below need no modulo.
        b.vertex({rx * c, ry * s, 0}, front, {u, 0});
        b.vertex({(rx + width) * c, (ry + width) * s, 0}, front, {u, 1});
    }
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(segments); ++k)
        b.quad(2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2);
    return b.build("PortalRim");
}

// The cache holds a reference of its own, so a mesh made here lives until the program ends, and a
// change to it shows for everyone who asked for that name. std::less<> lets find() take the
// string_view without building a string.
std::shared_ptr<Mesh> builtin(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Mesh> mesh;
    if (name == "cube")
        mesh = cube();
    else if (name == "plane")
        mesh = plane();
    else if (name == "quad")
        mesh = quad();
    else if (name == "sphere")
        mesh = sphere();
    else if (name == "cylinder")
        mesh = cylinder();
    else if (name == "capsule")
        mesh = capsule();
    else if (name == "portal")
        mesh = portalSurface();
    else if (name == "portalrim")
        mesh = portalRim();
    // Unknown names are not stored, so they return null without growing the cache.
    if (mesh) cache.emplace(std::string(name), mesh);
    return mesh;
}

} // namespace engine::primitives
