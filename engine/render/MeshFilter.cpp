#include "engine/render/MeshFilter.h"

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(MeshFilter)

void MeshFilter::reflect(TypeBuilder<MeshFilter>& b) {
    b.field("mesh", &MeshFilter::mesh);
    b.field("meshWhenShown", &MeshFilter::meshWhenShown);
}

void MeshFilter::onEnable() {
    // Said once: an object whose file is broken stays without a mesh rather than trying each time.
    if (mesh || meshWhenShown.empty() || m_triedWhenShown) return;
    m_triedWhenShown = true;
    std::string error;
    mesh = AssetStore::main().load<Mesh>(meshWhenShown, &error);
    if (!mesh) Log::error(Scene::pathOf(gameObject()) + ": MeshFilter meshWhenShown: " + error);
}

} // namespace engine
