/*
 * Keeps a mesh's vertex and index lists and stamps each change to them with a new version. The
 * setters take their lists by value, move them in and end in touch(), so gpu(), which passes the
 * mesh to MeshGpu::sync on each call, and other users of version() can tell that their data is
 * old. The bounds follow the positions in setVertices, while swapGeometry takes them from the
 * caller. Normals are worked out from the triangles only when recalculateNormals is called.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Assert.h"
#include "engine/render/detail/MeshGpu.h"

#include <atomic>

namespace engine {

namespace {
// One counter serves all meshes, and it is atomic so that meshes made on different threads still
// get different values. The first value given is 1, so a stored version of 0 matches no mesh.
std::uint64_t nextVersion() {
    static std::atomic<std::uint64_t> versions{0};
    return ++versions;
}
} // namespace

// Starts with one empty sub-mesh, so setTriangles works with its default index before any
// setSubMeshCount.
Mesh::Mesh() : m_subMeshes(1), m_version(nextVersion()) {}
Mesh::Mesh(std::string name) : m_subMeshes(1), m_version(nextVersion()) {
    setName(std::move(name));
}
// Defined here because unique_ptr needs the complete MeshGpu type to delete it, and the header
// only declares it.
Mesh::~Mesh() = default;

void Mesh::touch() {
    m_version = nextVersion();
}

Mesh::Mesh(const Mesh& other)
    : Asset(other), m_positions(other.m_positions), m_normals(other.m_normals), m_uvs(other.m_uvs),
      m_colors(other.m_colors), m_subMeshes(other.m_subMeshes), m_bounds(other.m_bounds),
      m_dynamic(other.m_dynamic), m_version(nextVersion()) {}

// The GPU side is left in place; the new version marks what it holds as old. Assigning a mesh to
// itself keeps the version.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    Asset::operator=(other);
    m_positions = other.m_positions;
    m_normals = other.m_normals;
    m_uvs = other.m_uvs;
    m_colors = other.m_colors;
    m_subMeshes = other.m_subMeshes;
    m_bounds = other.m_bounds;
    m_dynamic = other.m_dynamic;
    touch();
    return *this;
}

void Mesh::setVertices(std::vector<Vector3> positions) {
    m_positions = std::move(positions);
    recalculateBounds();
    touch();
}

void Mesh::setNormals(std::vector<Vector3> normals) {
    m_normals = std::move(normals);
    touch();
}

void Mesh::setUVs(std::vector<Vector2> uvs) {
    m_uvs = std::move(uvs);
    touch();
}

void Mesh::setColors(std::vector<Color> colours) {
    m_colors = std::move(colours);
    touch();
}

void Mesh::setSubMeshCount(int count) {
    GW_ASSERT(count >= 1, "Mesh::setSubMeshCount(): a mesh has at least one sub-mesh");
    m_subMeshes.resize(static_cast<std::size_t>(count));
    touch();
}

void Mesh::setTriangles(std::vector<std::uint32_t> indices, int subMesh) {
    GW_ASSERT(subMesh >= 0 && subMesh < subMeshCount(), "Mesh::setTriangles(): no such sub-mesh");
    GW_ASSERT(indices.size() % 3 == 0, "Mesh::setTriangles(): the index count is not a multiple of 3");
    m_subMeshes[static_cast<std::size_t>(subMesh)] = std::move(indices);
    touch();
}

// Sub-meshes after the first are dropped, and the caller gets back only the old indices of
// sub-mesh 0. The bounds are stored as given, so they must fit the new positions.
void Mesh::swapGeometry(std::vector<Vector3>& positions, std::vector<Vector3>& normals,
                        std::vector<Vector2>& uvs, std::vector<Color>& colours,
                        std::vector<std::uint32_t>& indices, const Bounds& bounds) {
    m_positions.swap(positions);
    m_normals.swap(normals);
    m_uvs.swap(uvs);
    m_colors.swap(colours);
    m_subMeshes.resize(1);
    m_subMeshes[0].swap(indices);
    m_bounds = bounds;
    touch();
}

// The number of sub-meshes stays as it was; only their lists are emptied.
void Mesh::clear() {
    m_positions.clear();
    m_normals.clear();
    m_uvs.clear();
    m_colors.clear();
    for (auto& s : m_subMeshes)
        s.clear();
    m_bounds = {};
    touch();
}

const std::vector<std::uint32_t>& Mesh::triangles(int subMesh) const {
    GW_ASSERT(subMesh >= 0 && subMesh < subMeshCount(), "Mesh::triangles(): no such sub-mesh");
    return m_subMeshes[static_cast<std::size_t>(subMesh)];
}

// Any negative subMesh counts them all. Lists of 6 and 9 indices give 15 / 3 = 5 triangles.
int Mesh::triangleCount(int subMesh) const {
    if (subMesh >= 0) return static_cast<int>(triangles(subMesh).size() / 3);
    std::size_t n = 0;
    for (const auto& s : m_subMeshes)
        n += s.size();
    return static_cast<int>(n / 3);
}

void Mesh::recalculateBounds() {
    if (m_positions.empty()) {
        m_bounds = {};
        return;
    }
    // Starting from a vertex and not from zero keeps the origin out of the box: x values 2 to 5
    // give 2 to 5, not 0 to 5.
    Vector3 lo = m_positions.front(), hi = m_positions.front();
    for (const Vector3& p : m_positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m_bounds = Bounds::fromMinMax(lo, hi);
}

// Adds each triangle's cross product to its three corners and then normalises the sums. The
// product's length is twice the area, so large triangles weigh more. Positions are read by index
// without a check, so the indices must fit the current vertices.
void Mesh::recalculateNormals() {
    std::vector<Vector3> n(m_positions.size(), Vector3(0.0f));
    for (const auto& indices : m_subMeshes) {
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vector3& a = m_positions[indices[i]];
            const Vector3& b = m_positions[indices[i + 1]];
            const Vector3& c = m_positions[indices[i + 2]];
            // Clockwise front faces in a left-handed space: (b - a) x (c - a) points out of the front.
            const Vector3 face = glm::cross(b - a, c - a);
            n[indices[i]] += face;
            n[indices[i + 1]] += face;
            n[indices[i + 2]] += face;
        }
    }
    for (Vector3& v : n) {
        const float len = glm::length(v);
        // A vertex that no triangle uses, or whose faces cancel out, has no direction to normalise
        // and points up.
        v = len > 0.0f ? v / len : Vector3(0, 1, 0);
    }
    m_normals = std::move(n);
    touch();
}

detail::MeshGpu* Mesh::gpu() {
    if (!m_gpu) m_gpu = std::make_unique<detail::MeshGpu>();
    return m_gpu->sync(*this) ? m_gpu.get() : nullptr;
}

} // namespace engine
