#include "engine/render/MeshColliderSource.h"

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"

#include <map>
#include <memory>

namespace engine {
namespace {

struct Cached {
    std::weak_ptr<Mesh> mesh;
    std::uint64_t version = 0;
    std::shared_ptr<CollisionMesh> collision;
};

} // namespace

void installMeshColliderSource() {
    // Asked every step for each mesh collider without triangles: convert once per mesh version.
    auto cache = std::make_shared<std::map<const Mesh*, Cached>>();
    MeshCollider::setMeshSource([cache](const GameObject& object) -> std::shared_ptr<CollisionMesh> {
        auto* filter = object.getComponent<MeshFilter>();
        std::shared_ptr<Mesh> mesh = filter ? filter->mesh : nullptr;
        if (!mesh) return nullptr;
        if (auto it = cache->find(mesh.get()); it != cache->end()) {
            const Cached& hit = it->second;
            if (hit.collision && hit.mesh.lock() == mesh && hit.version == mesh->version())
                return hit.collision;
        }
        // A miss (rare): drop meshes of scenes gone by, so their collision meshes are not kept for the run.
        std::erase_if(*cache, [](const auto& entry) { return entry.second.mesh.expired(); });
        Cached& c = (*cache)[mesh.get()];
        std::vector<std::uint32_t> indices;
        for (int i = 0; i < mesh->subMeshCount(); ++i) {
            const auto& t = mesh->triangles(i);
            indices.insert(indices.end(), t.begin(), t.end());
        }
        c.mesh = mesh;
        c.version = mesh->version();
        c.collision = CollisionMesh::fromTriangles(mesh->vertices(), std::move(indices), mesh->name());
        return c.collision;
    });
}

} // namespace engine
