#pragma once
#include "engine/render/detail/Gl.h"

#include <cstdint>
#include <vector>

namespace engine {
class Mesh;
}

namespace engine::detail {

/// Fixed vertex attribute slots every shader uses (layout(location = N) in the vertex stage).
enum VertexAttribute : GLuint { kAttribPosition = 0, kAttribNormal = 1, kAttribUv = 2, kAttribColor = 3 };

/// The GPU copy of a mesh: one interleaved vertex buffer, one index buffer holding every sub-mesh.
struct MeshGpu {
    struct Range {
        std::uint32_t first = 0; ///< first index of the sub-mesh in the index buffer
        std::uint32_t count = 0; ///< indices of the sub-mesh
    };

    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::size_t vertexCapacity = 0; ///< bytes
    std::size_t indexCapacity = 0;  ///< bytes
    std::vector<Range> ranges;
    std::uint64_t version = 0;
    std::uint32_t generation = 0;
    std::vector<unsigned char> scratch; ///< kept between uploads so dynamic meshes do not allocate

    MeshGpu() = default;
    MeshGpu(const MeshGpu&) = delete;
    MeshGpu& operator=(const MeshGpu&) = delete;
    ~MeshGpu();

    /// Brings the buffers up to date with the mesh; false without a device or for an empty mesh.
    bool sync(const Mesh& mesh);
    /// Binds the vertex array and draws one sub-mesh (all when -1); counts the draw.
    void draw(int subMesh) const;
};

} // namespace engine::detail
