#pragma once
// The model generator's building blocks: parts of triangles in the engine's space (left-handed, +y up,
// +z forward, front faces clockwise seen from the front, i.e. (b - a) x (c - a) points out of the front).
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

/// One corner of a triangle. `ao` is the ambient light that reaches it (1 open, 0 shut in).
struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    float ao = 1.0f;
};

/// Triangles drawn with one material of the model.
struct Part {
    int material = 0;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    /// Adds a triangle, turned so that it faces the way its corners' normals point.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    /// Adds the quad a b c d (corners in order round it) as two triangles.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    /// Moves, turns and scales the part (normals follow).
    Part& transform(const glm::mat4& m);
    Part& translate(glm::vec3 offset);
    /// Rotation by Euler degrees, applied z, then x, then y (the engine's rule).
    Part& rotate(glm::vec3 eulerDegrees);
    Part& withMaterial(int index) {
        material = index;
        return *this;
    }
};

/// A whole model: named material slots and the parts that use them.
struct Model {
    std::vector<std::string> materials;
    std::vector<Part> parts;

    Model& add(Part part) {
        parts.push_back(std::move(part));
        return *this;
    }
    std::size_t triangleCount() const;
    /// Darkens corners that the model itself shuts in: rays from each vertex over its hemisphere, counting
    /// those that hit the model within `reach` metres.
    void bakeAmbientOcclusion(float reach, float strength = 0.8f);
};

/// A box of `size` with its edges rounded by `radius` in `segments` steps (1: a bevel), centred on the
/// origin, smooth normals, UVs that tile every `uvTile` metres.
Part roundedBox(glm::vec3 size, float radius, int segments, float uvTile = 1.0f);
/// A surface of revolution about +y: `profile` holds (radius, height) points from bottom to top; a point
/// given twice makes a hard edge there. `segments` around.
Part lathe(const std::vector<glm::vec2>& profile, int segments, float uvTile = 1.0f);
/// A closed 2D outline `shape` (x, y, clockwise seen along the path) swept along `path`; `up` fixes the
/// outline's y direction where the path allows. Flat-shaded edges unless `smooth`; open paths get capped
/// ends (the outline must be convex for that).
Part sweep(const std::vector<glm::vec2>& shape, const std::vector<glm::vec3>& path, bool closedPath,
           bool smooth, glm::vec3 up = {0.0f, 1.0f, 0.0f}, float uvTile = 1.0f);

/// Points of a circle (or ellipse) of radii `r` in the xy plane, clockwise from +y seen from -z.
std::vector<glm::vec2> ellipse(glm::vec2 r, int segments);
/// A rectangle outline centred on the origin.
std::vector<glm::vec2> rectangle(glm::vec2 size);

} // namespace modelgen
