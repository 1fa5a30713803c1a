/*
 * Registers the Skybox component and exposes its material as the field "material".
 */
#include "engine/render/Skybox.h"

#include "engine/render/Material.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(Skybox)

void Skybox::reflect(TypeBuilder<Skybox>& b) {
    b.field("material", &Skybox::material);
}

} // namespace engine
