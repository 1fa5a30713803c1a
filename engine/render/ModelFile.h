#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Mesh;

/// Reads the mesh of a glTF 2.0 file (`.glb` binary or `.gltf` text with its buffers beside it): every mesh
/// that the file's scene places, in its node's pose, as one Mesh with one sub-mesh per glTF material (in
/// the file's material order; primitives without a material last), so a renderer draws sub-mesh i with its
/// material i. Positions, normals (smooth ones made where a primitive has none), the first UV set and the
/// first colour set (white where absent) are read; glTF's right-handed space is mirrored along x into the
/// engine's left-handed one, and its v axis turned to run up. External buffers must lie below `root` (the
/// assets folder). Null with `error` (the file's name first) for anything it cannot use.
std::shared_ptr<Mesh> loadModelFile(const std::filesystem::path& file, const std::filesystem::path& root,
                                    std::string& error);

} // namespace engine
