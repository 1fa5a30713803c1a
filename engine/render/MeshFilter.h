#pragma once
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>

namespace engine {

class Mesh;

/// Holds the mesh that the object's MeshRenderer draws (and that mesh colliders may read).
class MeshFilter final : public Component {
    GW_REFLECT(MeshFilter);

    /// The shared mesh ("builtin:cube" in level files); null draws nothing.
    std::shared_ptr<Mesh> mesh;
    /// A mesh read only when the object is first active ("models/Gun3.glb"), for parts most runs never
    /// show, such as the guns not chosen: while `mesh` is null it is loaded then, as `mesh` would have
    /// been with the scene. A file that cannot be read is logged, naming the object and the file.
    std::string meshWhenShown;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void setSharedMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

protected:
    void onEnable() override;

private:
    bool m_triedWhenShown = false;
};

} // namespace engine
