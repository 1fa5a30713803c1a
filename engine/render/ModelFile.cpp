/*
 * Turns a glTF model, binary or text, into one Mesh with the node transforms baked into its
 * vertices. loadModelFile has tinygltf parse the bytes, then Builder walks the nodes and appends
 * their primitives. For each accessor, viewOf and expect check the layout before component or
 * readIndex decodes elements. Triangles are grouped by the file's material index, x is mirrored
 * and texture v is flipped on the way. Errors travel up as false or null with a message, so a
 * half-built mesh is not returned.
 */
#include "engine/render/ModelFile.h"

#include "engine/core/JsonLimits.h"
#include "engine/render/Mesh.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <cstring>
#include <system_error>

namespace engine {
namespace {

// The same limit, 67108864 bytes, is passed for the model and for each buffer file it names, so it
// counts per file and not for the whole model.
constexpr std::size_t kMaxModelBytes = 64u * 1024u * 1024u;
// The scene's own nodes are at depth 0 and depth 64 is still accepted, so a chain of 65 nodes
// loads and one of 66 is refused.
constexpr int kMaxNodeDepth = 64;

// Buffers named by a .gltf are read only from inside the assets folder.
struct FsGuard {
    std::filesystem::path root;
};

// Both paths are made canonical first, which resolves ".." and symbolic links, and then compared
// by folder and not by text. With the root /a/assets, /a/assets/m/x.bin becomes m/x.bin and
// passes, while /a/assets2/x.bin becomes ../assets2/x.bin and is refused. A path that cannot be
// resolved counts as outside.
bool insideRoot(const std::string& path, const FsGuard& guard) {
    std::error_code ec;
    const auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const auto root = std::filesystem::weakly_canonical(guard.root, ec);
    if (ec) return false;
    const auto rel = full.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

bool guardedExists(const std::string& path, void* user) {
    return insideRoot(path, *static_cast<FsGuard*>(user)) && std::filesystem::is_regular_file(path);
}

// tinygltf asks for paths to be expanded before it opens them; returning them unchanged means that
// no home folder or environment variable is filled in.
std::string keepPath(const std::string& path, void*) {
    return path;
}

// Messages are appended, since tinygltf may already have written to the same string; firstLine
// later cuts the result to one line.
bool guardedRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    if (!insideRoot(path, *static_cast<FsGuard*>(user))) {
        if (err) *err += "'" + path + "' is outside the assets folder\n";
        return false;
    }
    std::string bytes, why;
    if (!readDataFile(path, bytes, why, kMaxModelBytes)) {
        if (err) *err += "cannot read '" + path + "': " + why + "\n";
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool noWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not supported\n";
    return false;
}

// Reports success without decoding, so a model with pictures still loads; only its geometry is
// used.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    return true;
}

// Trailing line ends and spaces go first, then everything from the first remaining line break:
// "a\nb\n" becomes "a".
std::string firstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (const auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text;
}

// A checked window onto an accessor's elements.
struct View {
    // Points into the model's buffer and owns nothing, so a view must not outlive the model.
    const unsigned char* data = nullptr;
    // Bytes from the start of one element to the next; more than the element's size when
    // attributes are interleaved.
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;
    std::string label; ///< "mesh 'X' primitive 0 POSITION (accessor 3)", for errors
};

const char* elementName(int components) {
    switch (components) {
    case 1:
        return "SCALAR";
    case 2:
        return "VEC2";
    case 3:
        return "VEC3";
    case 4:
        return "VEC4";
    default:
        return "a matrix";
    }
}

// Follows accessor, buffer view and buffer, checking each index before it is used. `out` is filled
// once the checks have passed, and `what` opens every message so that the user can find the faulty
// entry. It does not judge whether the element type suits its use; that is left to the caller.
bool viewOf(const tinygltf::Model& model, int index, const std::string& what, View& out, std::string& error) {
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) {
        error = what + " names accessor " + std::to_string(index) + ", which does not exist";
        return false;
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    const std::string name = what + " (accessor " + std::to_string(index) + ")";
    if (a.sparse.isSparse) {
        error = name + " is sparse, which is not supported";
        return false;
    }
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) {
        error = name + " has no buffer view";
        return false;
    }
    const tinygltf::BufferView& bv = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (bv.buffer < 0 || bv.buffer >= static_cast<int>(model.buffers.size())) {
        error = name + ": its buffer view names no buffer";
        return false;
    }
    const tinygltf::Buffer& buffer = model.buffers[static_cast<std::size_t>(bv.buffer)];
    const int componentBytes = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    if (componentBytes <= 0 || components <= 0) {
        error = name + " has an unknown component or element type";
        return false;
    }
    const std::size_t element =
        static_cast<std::size_t>(componentBytes) * static_cast<std::size_t>(components);
    // A stride of 0 means tightly packed, so the element's size serves: three 4-byte floats give
    // 12.
    const std::size_t stride = bv.byteStride ? bv.byteStride : element;
    if (stride < element) {
        error = name + ": stride " + std::to_string(stride) + " is shorter than an element";
        return false;
    }
    if (a.count > 0) {
        // The last element needs only its own bytes, not a full stride. Ten elements of 12 bytes
        // at stride 32 span 32 * 9 + 12 = 300 bytes from the accessor's offset.
        const std::size_t span = a.byteOffset + stride * (a.count - 1) + element;
        // An element takes at least one byte, so a count above the buffer's size cannot be right,
        // whatever the span came to.
        if (span > bv.byteLength || bv.byteOffset + bv.byteLength > buffer.data.size() ||
            a.count > buffer.data.size()) {
            error = name + " reaches past the end of its buffer";
            return false;
        }
        out.data = buffer.data.data() + bv.byteOffset + a.byteOffset;
    }
    out.stride = stride;
    out.count = a.count;
    out.componentType = a.componentType;
    out.components = components;
    out.normalized = a.normalized;
    out.label = name;
    return true;
}

// Must pass before component() reads the view, which takes any type other than unsigned byte and
// short to be float. Integers are accepted only when the file marks them as normalised and
// floatsOnly is off.
bool expect(const View& v, std::initializer_list<int> components, bool floatsOnly, std::string& error) {
    bool componentsOk = false;
    for (int c : components)
        componentsOk = componentsOk || v.components == c;
    const bool isFloat = v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
    const bool isNormalisedInt = v.normalized && (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                                  v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    if (componentsOk && (isFloat || (!floatsOnly && isNormalisedInt))) return true;
    std::string wanted;
    for (int c : components)
        wanted += std::string(wanted.empty() ? "" : " or ") + elementName(c);
    error = v.label + " is " + elementName(v.components) + " of component type " +
            std::to_string(v.componentType) + ", expected " + wanted + " of float" +
            (floatsOnly ? "" : " (or normalised unsigned byte or short)");
    return false;
}

// Maps normalised integers to 0..1: a byte of 51 gives 0.2 and 255 gives 1. Wider values are
// copied out with memcpy because their address may not be aligned. Neither i nor c is checked
// here.
float component(const View& v, std::size_t i, int c) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return static_cast<float>(p[c]) / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t s;
        std::memcpy(&s, p + 2 * c, sizeof s);
        return static_cast<float>(s) / 65535.0f;
    }
    default: {
        float f;
        std::memcpy(&f, p + 4 * c, sizeof f);
        return f;
    }
    }
}

// Widens any unsigned index type to 32 bits. For other component types it returns false and leaves
// `out` alone.
bool readIndex(const View& v, std::size_t i, std::uint32_t& out) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        out = p[0];
        return true;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t s;
        std::memcpy(&s, p, sizeof s);
        out = s;
        return true;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        std::memcpy(&out, p, sizeof out);
        return true;
    default:
        return false;
    }
}

// A node holds either a full matrix or separate parts. The parts are multiplied as translation *
// rotation * scale, so a point is scaled first and moved last; a part that is absent leaves the
// identity.
glm::mat4 localMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        // Both glTF and glm store matrices by column, so the 16 doubles are taken in order and
        // then narrowed to float.
        glm::dmat4 m = glm::make_mat4(node.matrix.data());
        return glm::mat4(m);
    }
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3)
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    if (node.rotation.size() == 4) {
        // glTF stores a quaternion as x, y, z, w, while this constructor takes w first.
        const glm::quat q(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                          static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
        m *= glm::mat4_cast(glm::normalize(q));
    }
    if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

// Gathers geometry over any number of addNode and addMesh calls, then finish() hands it over. All
// primitives share one set of vertex lists that grow together, so a vertex has the same index in
// each. A failed call can leave part of a mesh behind, so the builder must then be dropped, as
// loadModelFile does.
class Builder {
public:
    explicit Builder(const tinygltf::Model& model) : m_model(model) {
        const std::size_t materials = model.materials.size();
        // One list per material and a last one for primitives without a material: two materials
        // make three lists.
        m_subMeshes.resize(materials + 1);
    }

    // Appends all primitives of one mesh, with `toParent` applied to every vertex. A mesh named by
    // two nodes is therefore added twice, once in each place.
    bool addMesh(int meshIndex, const glm::mat4& toParent, std::string& error) {
        if (meshIndex < 0 || meshIndex >= static_cast<int>(m_model.meshes.size())) {
            error = "a node names mesh " + std::to_string(meshIndex) + ", which does not exist";
            return false;
        }
        const tinygltf::Mesh& mesh = m_model.meshes[static_cast<std::size_t>(meshIndex)];
        // The inverse transpose keeps normals at right angles to their surface when a node scales
        // its axes unequally.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(toParent));
        // The x mirror into the engine's space turns every triangle over; a mirroring node turns it back.
        const bool swapWinding = glm::determinant(glm::mat3(toParent)) > 0.0f;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = mesh.primitives[p];
            const std::string where = "mesh '" + (mesh.name.empty() ? std::to_string(meshIndex) : mesh.name) +
                                      "' primitive " + std::to_string(p);
            // A mode of -1 means that none was given, for which glTF's default is triangles.
            if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) {
                error = where + ": mode " + std::to_string(prim.mode) + " is not a triangle list";
                return false;
            }
            if (prim.material >= static_cast<int>(m_model.materials.size())) {
                error = where + " names material " + std::to_string(prim.material) + ", which does not exist";
                return false;
            }
            // An absent attribute gives -2 and not -1, so an index of -1 would still reach viewOf
            // and be reported.
            auto attribute = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -2 : it->second;
            };
            const int posIndex = attribute("POSITION");
            if (posIndex == -2) {
                error = where + " has no POSITION";
                return false;
            }
            View pos, nrm, uv, col, idx;
            // Positions and normals must be floats; texture coordinates and colours may also be
            // normalised unsigned integers.
            if (!viewOf(m_model, posIndex, where + " POSITION", pos, error) || !expect(pos, {3}, true, error))
                return false;
            const bool hasNormals = attribute("NORMAL") != -2;
            const bool hasUvs = attribute("TEXCOORD_0") != -2;
            const bool hasColours = attribute("COLOR_0") != -2;
            if (hasNormals && (!viewOf(m_model, attribute("NORMAL"), where + " NORMAL", nrm, error) ||
                               !expect(nrm, {3}, true, error)))
                return false;
            if (hasUvs && (!viewOf(m_model, attribute("TEXCOORD_0"), where + " TEXCOORD_0", uv, error) ||
                           !expect(uv, {2}, false, error)))
                return false;
            if (hasColours && (!viewOf(m_model, attribute("COLOR_0"), where + " COLOR_0", col, error) ||
                               !expect(col, {3, 4}, false, error)))
                return false;
            for (const auto& [view, label] :
                 {std::pair{&nrm, "NORMAL"}, std::pair{&uv, "TEXCOORD_0"}, std::pair{&col, "COLOR_0"}})
                if (view->data && view->count != pos.count) {
                    error = where + " " + label + " has " + std::to_string(view->count) +
                            " elements, POSITION " + std::to_string(pos.count);
                    return false;
                }

            // The file's indices count from the primitive's own first vertex. After a primitive of
            // 24 vertices the next one has base 24, and its index 0 becomes 24.
            const auto base = static_cast<std::uint32_t>(m_positions.size());
            for (std::size_t i = 0; i < pos.count; ++i) {
                glm::vec3 p3(component(pos, i, 0), component(pos, i, 1), component(pos, i, 2));
                p3 = glm::vec3(toParent * glm::vec4(p3, 1.0f));
                // The transform is applied in glTF's right-handed space and x is mirrored
                // afterwards: (1, 2, 3) becomes (-1, 2, 3). Normals must take the same two steps
                // in the same order.
                m_positions.emplace_back(-p3.x, p3.y, p3.z);
                if (hasNormals) {
                    glm::vec3 n(component(nrm, i, 0), component(nrm, i, 1), component(nrm, i, 2));
                    n = normalMatrix * n;
                    const float len = glm::length(n);
                    n = len > 0.0f ? n / len : glm::vec3(0, 1, 0);
                    m_normals.emplace_back(-n.x, n.y, n.z);
                } else {
                    // A zero to which the triangles below add their face normals.
                    m_normals.emplace_back(0.0f);
                }
                // glTF counts v from the top of the picture, so it is turned over here: 0.25
                // becomes 0.75.
                m_uvs.emplace_back(hasUvs ? Vector2(component(uv, i, 0), 1.0f - component(uv, i, 1))
                                          : Vector2(0));
                if (hasColours)
                    m_colors.emplace_back(component(col, i, 0), component(col, i, 1), component(col, i, 2),
                                          col.components == 4 ? component(col, i, 3) : 1.0f);
                else
                    m_colors.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
            }

            std::vector<std::uint32_t> tri;
            // Without an index list the vertices form triangles in the order they are stored.
            if (prim.indices >= 0) {
                if (!viewOf(m_model, prim.indices, where + " indices", idx, error)) return false;
                if (idx.components != 1 || idx.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                    idx.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
                    idx.componentType == TINYGLTF_COMPONENT_TYPE_SHORT) {
                    error = where + " indices (accessor " + std::to_string(prim.indices) +
                            ") are not unsigned integer scalars";
                    return false;
                }
                tri.resize(idx.count);
                for (std::size_t i = 0; i < idx.count; ++i) {
                    std::uint32_t v = 0;
                    readIndex(idx, i, v);
                    // Checked before base is added; past this primitive's range an index would
                    // reach another primitive's vertices or the end of the lists.
                    if (v >= pos.count) {
                        error = where + " index " + std::to_string(v) + " is past its " +
                                std::to_string(pos.count) + " vertices";
                        return false;
                    }
                    tri[i] = v;
                }
            } else {
                tri.resize(pos.count);
                for (std::size_t i = 0; i < pos.count; ++i)
                    tri[i] = static_cast<std::uint32_t>(i);
            }
            // The loop below reads three indices at a time without looking at the end.
            if (tri.size() % 3 != 0) {
                error = where + " has " + std::to_string(tri.size()) +
                        " indices, not a whole number of triangles";
                return false;
            }
            // A negative material index means none, which goes to the extra last list.
            auto& out = m_subMeshes[prim.material < 0 ? m_model.materials.size()
                                                      : static_cast<std::size_t>(prim.material)];
            for (std::size_t i = 0; i < tri.size(); i += 3) {
                // With an unmirrored node, indices 0, 1, 2 at base 24 are stored as 24, 26, 25.
                // With a node scaled by -1 on x they stay 24, 25, 26.
                const std::uint32_t a = base + tri[i], b = base + tri[i + 1], c = base + tri[i + 2];
                out.push_back(a);
                out.push_back(swapWinding ? c : b);
                out.push_back(swapWinding ? b : c);
                // Uses the corners as just stored, after any swap, and the mirrored positions, so
                // the cross product points out of the front. Its length is twice the triangle's
                // area, which weights the sum: edges of 2 and 3 at a right angle add a vector of
                // length 6.
                if (!hasNormals) {
                    const Vector3 face = glm::cross(m_positions[out[out.size() - 2]] - m_positions[a],
                                                    m_positions[out.back()] - m_positions[a]);
                    m_normals[a] += face;
                    m_normals[b] += face;
                    m_normals[c] += face;
                }
            }
            // Only triangles that share an index are smoothed together, so a primitive without an
            // index list comes out flat shaded. Starting at base leaves the normals of earlier
            // primitives alone.
            if (!hasNormals)
                for (std::size_t i = base; i < m_normals.size(); ++i) {
                    const float len = glm::length(m_normals[i]);
                    m_normals[i] = len > 0.0f ? m_normals[i] / len : Vector3(0, 1, 0);
                }
            m_triangles += tri.size() / 3;
        }
        return true;
    }

    // Adds the node's mesh, then its children depth first, and stops at the first error. The depth
    // limit also ends the recursion when a node is its own descendant.
    bool addNode(int index, const glm::mat4& parent, int depth, std::string& error) {
        if (index < 0 || index >= static_cast<int>(m_model.nodes.size())) {
            error = "the scene names node " + std::to_string(index) + ", which does not exist";
            return false;
        }
        if (depth > kMaxNodeDepth) {
            error =
                "nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " (a node that holds itself?)";
            return false;
        }
        const tinygltf::Node& node = m_model.nodes[static_cast<std::size_t>(index)];
        // The parent's matrix stands on the left, so a vertex goes through the node's own
        // transform first and then its ancestors'.
        const glm::mat4 world = parent * localMatrix(node);
        if (node.mesh >= 0 && !addMesh(node.mesh, world, error)) return false;
        for (int child : node.children)
            if (!addNode(child, world, depth + 1, error)) return false;
        return true;
    }

    // Moves the gathered lists into the mesh, so it can be called only once. Empty lists of unused
    // materials stay, since removing one would shift the later sub-meshes onto the wrong
    // materials. At least one list is kept because a mesh needs a sub-mesh.
    std::shared_ptr<Mesh> finish(std::string name, std::string& error) {
        if (m_triangles == 0) {
            error = "holds no triangles";
            return nullptr;
        }
        // Primitives without a material draw with the renderer's next material; drop the slot when unused.
        if (m_subMeshes.size() > 1 && m_subMeshes.back().empty()) m_subMeshes.pop_back();
        auto mesh = std::make_shared<Mesh>(std::move(name));
        // This also works out the mesh's bounds from the final, mirrored positions.
        mesh->setVertices(std::move(m_positions));
        mesh->setNormals(std::move(m_normals));
        mesh->setUVs(std::move(m_uvs));
        mesh->setColors(std::move(m_colors));
        // Must come before setTriangles, which accepts only sub-meshes that already exist.
        mesh->setSubMeshCount(static_cast<int>(m_subMeshes.size()));
        for (std::size_t s = 0; s < m_subMeshes.size(); ++s)
            mesh->setTriangles(std::move(m_subMeshes[s]), static_cast<int>(s));
        return mesh;
    }

private:
    // Held by reference, so the model must outlive the builder.
    const tinygltf::Model& m_model;
    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_normals;
    std::vector<Vector2> m_uvs;
    std::vector<Color> m_colors;
    std::vector<std::vector<std::uint32_t>> m_subMeshes;
    // Counts triangles over all sub-meshes, so that finish() can refuse a model that drew none.
    std::size_t m_triangles = 0;
};

} // namespace

// Returns the mesh, or null with `error` set to the file's name and the reason; on success `error`
// is left as it was. `root` is the folder that buffers named by the model must lie in.
std::shared_ptr<Mesh> loadModelFile(const std::filesystem::path& file, const std::filesystem::path& root,
                                    std::string& error) {
    const std::string label = file.filename().string();
    auto fail = [&](const std::string& why) -> std::shared_ptr<Mesh> {
        error = label + ": " + why;
        return nullptr;
    };
    std::string ext = file.extension().string();
    // Lower case lets "Gun.GLB" pass the test below. The cast to unsigned char is needed because
    // tolower is undefined for negative values.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".glb" && ext != ".gltf") return fail("not a glTF file (.glb or .gltf)");

    std::string bytes, why;
    if (!readDataFile(file.string(), bytes, why, kMaxModelBytes)) return fail("cannot read it: " + why);

    // The callbacks receive this object's address, so it must live until parsing is over.
    FsGuard guard{root};
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&guardedExists, &keepPath, &guardedRead, &noWrite, &guard});
    loader.SetImageLoader(&skipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok = false;
    try {
        // Buffer names in the file are relative to the model's own folder.
        const std::string baseDir = file.parent_path().string();
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        if (ext == ".glb")
            ok = loader.LoadBinaryFromMemory(&model, &err, &warn, data,
                                             static_cast<unsigned int>(bytes.size()), baseDir);
        else
            ok = loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                            static_cast<unsigned int>(bytes.size()), baseDir);
    } catch (const std::exception& e) {
        // An exception while parsing becomes an ordinary load error, so one bad file does not stop
        // the caller.
        ok = false;
        err = e.what();
    }
    if (!ok) return fail(firstLine(err.empty() ? "not a valid glTF file" : err));
    // Extensions that the file uses but does not require are let through; a required one means
    // that it cannot be read properly without it.
    if (!model.extensionsRequired.empty())
        return fail("needs the extension " + model.extensionsRequired.front() + ", which is not supported");

    Builder builder(model);
    std::string buildError;
    if (!model.scenes.empty()) {
        // A negative default means that the file names none, so the first scene is taken. Nodes
        // outside the chosen scene are not loaded.
        const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
        if (sceneIndex >= static_cast<int>(model.scenes.size()))
            return fail("its default scene does not exist");
        for (int node : model.scenes[static_cast<std::size_t>(sceneIndex)].nodes)
            if (!builder.addNode(node, glm::mat4(1.0f), 0, buildError)) return fail(buildError);
    } else {
        // A file with no scene still holds meshes: take them as they are.
        for (std::size_t m = 0; m < model.meshes.size(); ++m)
            if (!builder.addMesh(static_cast<int>(m), glm::mat4(1.0f), buildError)) return fail(buildError);
    }
    // The mesh is named after the file without its extension: "models/Gun3.glb" gives "Gun3".
    auto mesh = builder.finish(file.stem().string(), buildError);
    if (!mesh) return fail(buildError);
    return mesh;
}

} // namespace engine
