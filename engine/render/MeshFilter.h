#pragma once
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

#include <memory>

namespace engine {

class Mesh;

/// Holds the mesh that the object's MeshRenderer draws (and that mesh colliders may read).
class MeshFilter final : public Component {
    GW_REFLECT(MeshFilter);

    /// The shared mesh ("builtin:cube" in level files); null draws nothing.
    std::shared_ptr<Mesh> mesh;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void setSharedMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }
};

} // namespace engine
