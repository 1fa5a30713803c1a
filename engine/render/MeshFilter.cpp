#include "engine/render/MeshFilter.h"

#include "engine/render/Mesh.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(MeshFilter)

void MeshFilter::reflect(TypeBuilder<MeshFilter>& b) {
    b.field("mesh", &MeshFilter::mesh);
}

} // namespace engine
