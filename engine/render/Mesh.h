#pragma once
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace detail {
struct MeshGpu;
}

/// Triangle geometry in local space: positions, normals, texture coordinates and colours per vertex, and
/// one index list per sub-mesh (a renderer draws sub-mesh i with its material i). Front faces wind clockwise
/// seen from the front, as in every left-handed engine. GPU buffers are made on first draw and refreshed
/// after any change. Shared through std::shared_ptr by mesh filters and the asset store.
class Mesh : public Asset {
public:
    Mesh();
    explicit Mesh(std::string name);
    ~Mesh();
    /// Copies the geometry (the copy makes its own GPU buffers).
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    /// Replaces the positions. Other per-vertex lists keep their values and must match in length by draw
    /// time.
    void setVertices(std::vector<Vector3> positions);
    void setNormals(std::vector<Vector3> normals);
    void setUVs(std::vector<Vector2> uvs);
    void setColors(std::vector<Color> colours);
    /// Sets the number of sub-meshes (at least 1); new ones are empty.
    void setSubMeshCount(int count);
    /// Replaces the triangle list of a sub-mesh: three vertex indices per triangle.
    void setTriangles(std::vector<std::uint32_t> indices, int subMesh = 0);
    /// Replaces the whole geometry (one sub-mesh) by swapping with the given lists: the caller gets the old
    /// lists back with their capacity, so meshes rebuilt every frame allocate nothing once warm.
    void swapGeometry(std::vector<Vector3>& positions, std::vector<Vector3>& normals,
                      std::vector<Vector2>& uvs, std::vector<Color>& colours,
                      std::vector<std::uint32_t>& indices, const Bounds& bounds);
    /// Empties every list.
    void clear();

    const std::vector<Vector3>& vertices() const { return m_positions; }
    const std::vector<Vector3>& normals() const { return m_normals; }
    const std::vector<Vector2>& uvs() const { return m_uvs; }
    const std::vector<Color>& colors() const { return m_colors; }
    int subMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    const std::vector<std::uint32_t>& triangles(int subMesh = 0) const;
    /// Triangles of one sub-mesh, or of all when subMesh is -1.
    int triangleCount(int subMesh = -1) const;

    /// Box around the vertices in local space; kept up to date by setVertices.
    const Bounds& bounds() const { return m_bounds; }
    void recalculateBounds();
    /// Smooth normals from the triangles (area weighted).
    void recalculateNormals();

    /// Marks the mesh as rebuilt often (interface, particles): its buffers are reused in place when they fit.
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    bool dynamic() const { return m_dynamic; }
    /// Changes with every edit, so GPU copies know when to refresh; no two meshes share a value, so a
    /// mesh made where a gone one was is never taken for it.
    std::uint64_t version() const { return m_version; }

    /// Renderer internals: the GPU side, made on demand. Null without a graphics device.
    detail::MeshGpu* gpu();

private:
    void touch();

    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_normals;
    std::vector<Vector2> m_uvs;
    std::vector<Color> m_colors;
    std::vector<std::vector<std::uint32_t>> m_subMeshes;
    Bounds m_bounds;
    bool m_dynamic = false;
    std::uint64_t m_version;
    std::unique_ptr<detail::MeshGpu> m_gpu;
};

} // namespace engine
