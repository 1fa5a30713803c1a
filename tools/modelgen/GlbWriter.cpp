/*
 * Builds a glTF document in memory from a model and streams it out as one binary file. For each
 * material, writeGlb gathers the vertices and indices of its parts into flat arrays, appendView
 * copies each array into the one shared buffer, and appendAccessor describes that view for the
 * primitive. Both helpers return positions in lists that only grow, so the numbers stored in
 * primitives stay valid. The shared buffer has to exist before the first append.
 */
#include "tools/modelgen/GlbWriter.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace modelgen {
namespace {

// Copies the elements as raw bytes, so T must be a plain type with no pointers or padding.
template <class T>
int appendView(tinygltf::Model& out, const std::vector<T>& data, int target) {
    auto& bytes = out.buffers[0].data;
    // glTF wants offsets that are multiples of the component size, and four suits floats and
    // 32-bit indices. A buffer of 6 bytes would get two zeros, so the next view starts at 8.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the insert, so it marks where this array begins.
    view.byteOffset = bytes.size();
    view.byteLength = data.size() * sizeof(T);
    view.target = target;
    const auto* raw = reinterpret_cast<const unsigned char*>(data.data());
    bytes.insert(bytes.end(), raw, raw + view.byteLength);
    out.bufferViews.push_back(view);
    return static_cast<int>(out.bufferViews.size() - 1);
}

// `count` is in whole elements (vertices or indices), not single numbers. `normalized` makes
// integer components read as fractions, 255 as 1.0.
int appendAccessor(tinygltf::Model& out, int view, int componentType, int type, std::size_t count,
                   bool normalized = false) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.normalized = normalized;
    out.accessors.push_back(a);
    return static_cast<int>(out.accessors.size() - 1);
}

} // namespace

// The file is opened only once the document is complete. Opening empties an existing file, so a
// failed write does not keep the old contents. `error` is set only on failure.
bool writeGlb(const Model& model, const std::string& name, const std::string& path, std::string& error) {
    tinygltf::Model out;
    out.asset.version = "2.0";
    out.asset.generator = "Gatewalker modelgen";
    out.buffers.emplace_back();
    for (const std::string& m : model.materials) {
        tinygltf::Material material;
        material.name = m;
        out.materials.push_back(material);
    }
    tinygltf::Mesh mesh;
    mesh.name = name;
    // One primitive per material, its parts back to back: every primitive costs a reader five accessors
    // and five views to parse, and the engine makes one sub-mesh per material anyway.
    int slots = static_cast<int>(model.materials.size());
    for (const Part& part : model.parts)
        slots = std::max(slots, part.material + 1);
    for (int material = 0; material < slots; ++material) {
        std::vector<float> pos, nrm, uv;
        std::vector<unsigned char> colour;
        std::vector<std::uint32_t> indices;
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (const Part& part : model.parts) {
            if (part.material != material || part.indices.empty()) continue;
            // Read before this part's vertices are added: after a 24-vertex part, the next part's
            // index 5 becomes 29.
            const auto base = static_cast<std::uint32_t>(pos.size() / 3);
            for (const Vertex& v : part.vertices) {
                const glm::vec3 p(-v.position.x, v.position.y, v.position.z);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
                pos.insert(pos.end(), {p.x, p.y, p.z});
                nrm.insert(nrm.end(), {-v.normal.x, v.normal.y, v.normal.z});
                uv.insert(uv.end(), {v.uv.x, 1.0f - v.uv.y});
                // Adding 0.5 rounds to nearest: 0.5 gives 128 and 1.0 gives 255.
                const auto ao = static_cast<unsigned char>(std::clamp(v.ao, 0.0f, 1.0f) * 255.0f + 0.5f);
                colour.insert(colour.end(), {ao, ao, ao, 255});
            }
            // The mirror turns faces over: swap two corners of each to keep the fronts.
            for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3)
                indices.insert(indices.end(), {base + part.indices[i], base + part.indices[i + 2],
                                               base + part.indices[i + 1]});
        }
        // The unused slot keeps its entry in the material list, so later material numbers still
        // match.
        if (indices.empty()) continue;

        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        prim.material = material;
        const std::size_t n = pos.size() / 3;
        prim.attributes["POSITION"] = appendAccessor(out, appendView(out, pos, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        // glTF requires bounds on POSITION. They must be set before the next append, while back()
        // is still that accessor.
        out.accessors.back().minValues = {lo.x, lo.y, lo.z};
        out.accessors.back().maxValues = {hi.x, hi.y, hi.z};
        prim.attributes["NORMAL"] = appendAccessor(out, appendView(out, nrm, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        prim.attributes["TEXCOORD_0"] = appendAccessor(out, appendView(out, uv, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                       TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
        prim.attributes["COLOR_0"] =
            appendAccessor(out, appendView(out, colour, TINYGLTF_TARGET_ARRAY_BUFFER),
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, n, true);
        prim.indices =
            appendAccessor(out, appendView(out, indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
        mesh.primitives.push_back(prim);
    }
    out.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = name;
    node.mesh = 0;
    out.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    out.scenes.push_back(scene);
    out.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    std::ofstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // The flags turn pretty-printing off and binary output on. Flushing here reports a late
    // failure, such as a full disk, which the stream's destructor would swallow.
    if (!writer.WriteGltfSceneToStream(&out, file, false, true) || !file.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace modelgen
