#pragma once
#include "tools/modelgen/Geometry.h"

#include <string>

namespace modelgen {

/// Writes the model as a binary glTF 2.0 file: one mesh, one primitive per material (its parts joined), the
/// material slots as named materials (the game's material files replace them), the ambient occlusion as
/// COLOR_0. The engine's left-handed space is mirrored along x into glTF's right-handed one and v turned to
/// run down, which is exactly what the engine's reader undoes. False with `error` when the file cannot be
/// written.
bool writeGlb(const Model& model, const std::string& name, const std::string& path, std::string& error);

} // namespace modelgen
