/*
 * Packs a mesh's separate attribute arrays into one interleaved vertex buffer, joins its sub-mesh
 * index lists into one index buffer, and draws slices of the result. A successful sync has to come
 * before draw, which relies on the vertex array and the ranges that sync leaves behind. The vertex
 * and index uploads build their data one after the other in the same scratch memory. The stored
 * device generation tells whether the GL names still belong to the living context, and the stored
 * mesh version whether the uploaded data is current.
 */
#include "engine/render/detail/MeshGpu.h"

#include "engine/render/Mesh.h"
#include "engine/render/detail/Device.h"

#include <cstring>

namespace engine::detail {

namespace {
struct PackedVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t colour[4];
};
// 12 bytes of position, 12 of normal, 8 of uv and 4 of colour make 36, so there is no padding. A
// changed field stops the build here, as a reminder that the attribute setup in sync must change
// with it.
static_assert(sizeof(PackedVertex) == 36);

// Clamps first, because converting a float outside the byte range is undefined, then adds a half
// so that truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, which
// truncates to 255.
std::uint8_t toByte(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}
} // namespace

MeshGpu::~MeshGpu() {
    // The null device never makes buffers, so none are of its generation.
    if (generation != Device::generation()) return;
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
    // GL resets the binding of a deleted vertex array to zero without going through the device, so
    // the device has to be told.
    Device::current().invalidateState();
}

bool MeshGpu::sync(const Mesh& mesh) {
    Device& device = Device::current();
    if (device.isNull()) return false;
    if (generation != Device::generation()) {
        // Names from an older context died with it.
        vao = vertexBuffer = indexBuffer = 0;
        // New buffers have no storage for glBufferSubData to fill; zero capacity sends the next
        // non-empty upload to glBufferData.
        vertexCapacity = indexCapacity = 0;
        version = 0;
        generation = Device::generation();
    }
    // The vao test catches a fresh or reset copy, whose version 0 might equal the mesh's. An empty
    // mesh leaves ranges cleared, so it reports false here without another upload until its
    // version changes.
    if (version == mesh.version() && vao) return !ranges.empty();

    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vertexBuffer);
        glGenBuffers(1, &indexBuffer);
        // The vertex array must be bound first, as it records the element buffer binding and the
        // attribute setup. Each attribute pointer also captures the buffer bound to
        // GL_ARRAY_BUFFER at the time of its call.
        device.bindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(PackedVertex));
        glEnableVertexAttribArray(kAttribPosition);
        glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(PackedVertex, position)));
        glEnableVertexAttribArray(kAttribNormal);
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(PackedVertex, normal)));
        glEnableVertexAttribArray(kAttribUv);
        glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(PackedVertex, uv)));
        glEnableVertexAttribArray(kAttribColor);
        // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(PackedVertex, colour)));
    } else {
        device.bindVertexArray(vao);
        // The GL_ARRAY_BUFFER binding is not part of the vertex array, so the upload below needs
        // it bound again.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    }
    const GLenum usage = mesh.dynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;

    const auto& pos = mesh.vertices();
    const auto& nrm = mesh.normals();
    const auto& uv = mesh.uvs();
    const auto& col = mesh.colors();
    const std::size_t vertexBytes = pos.size() * sizeof(PackedVertex);
    scratch.resize(vertexBytes);
    auto* out = reinterpret_cast<PackedVertex*>(scratch.data());
    // Positions decide the vertex count; shorter arrays are filled up with an upward normal, a
    // zero uv and white. With 4 positions and 2 normals, vertices 2 and 3 get (0, 1, 0).
    for (std::size_t i = 0; i < pos.size(); ++i) {
        PackedVertex& v = out[i];
        std::memcpy(v.position, &pos[i], sizeof v.position);
        const Vector3 n = i < nrm.size() ? nrm[i] : Vector3(0, 1, 0);
        std::memcpy(v.normal, &n, sizeof v.normal);
        const Vector2 t = i < uv.size() ? uv[i] : Vector2(0);
        std::memcpy(v.uv, &t, sizeof v.uv);
        const Color c = i < col.size() ? col[i] : Color(1, 1, 1, 1);
        v.colour[0] = toByte(c.r);
        v.colour[1] = toByte(c.g);
        v.colour[2] = toByte(c.b);
        v.colour[3] = toByte(c.a);
    }
    // A dynamic mesh reuses its storage while the data fits: with room for 100 vertices (3600
    // bytes), 80 vertices overwrite the first 2880 and the capacity stays 3600. Other meshes get
    // storage of the exact size on each upload.
    if (vertexBytes > vertexCapacity || !mesh.dynamic()) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), scratch.data(), usage);
        vertexCapacity = vertexBytes;
    } else if (vertexBytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), scratch.data());
    }

    std::size_t indexCount = 0;
    for (int s = 0; s < mesh.subMeshCount(); ++s)
        indexCount += mesh.triangles(s).size();
    ranges.resize(static_cast<std::size_t>(mesh.subMeshCount()));
    const std::size_t indexBytes = indexCount * sizeof(std::uint32_t);
    scratch.resize(indexBytes);
    // Counted in indices, not bytes. Sub-meshes lie back to back: sizes 6 and 3 give the ranges
    // {0, 6} and {6, 3}. An empty sub-mesh still gets a range, so that sub-mesh numbers index
    // ranges directly.
    std::uint32_t first = 0;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& tri = mesh.triangles(s);
        if (!tri.empty())
            std::memcpy(scratch.data() + first * sizeof(std::uint32_t), tri.data(), tri.size() * 4);
        ranges[static_cast<std::size_t>(s)] = {first, static_cast<std::uint32_t>(tri.size())};
        first += static_cast<std::uint32_t>(tri.size());
    }
    // The element buffer binding belongs to the vertex array, which is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    if (indexBytes > indexCapacity || !mesh.dynamic()) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), scratch.data(), usage);
        indexCapacity = indexBytes;
    } else if (indexBytes > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), scratch.data());
    }
    version = mesh.version();
    if (pos.empty() || indexCount == 0) ranges.clear();
    return !ranges.empty();
}

// A negative subMesh needs non-empty ranges, which a true result from sync guarantees; a number
// past the end draws nothing.
void MeshGpu::draw(int subMesh) const {
    Device& device = Device::current();
    device.bindVertexArray(vao);
    std::uint32_t first = 0, count = 0;
    if (subMesh < 0) {
        // The ranges have no gaps, so the end of the last one is the total: {0, 6} and {6, 3} give
        // 9 indices in a single draw call.
        count = ranges.back().first + ranges.back().count;
    } else {
        if (subMesh >= static_cast<int>(ranges.size())) return;
        first = ranges[static_cast<std::size_t>(subMesh)].first;
        count = ranges[static_cast<std::size_t>(subMesh)].count;
    }
    if (count == 0) return;
    // With an element buffer bound, the last argument is a byte offset into it: first = 6 becomes
    // 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
    device.countDraw(static_cast<int>(count / 3));
}

} // namespace engine::detail
