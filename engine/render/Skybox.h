#pragma once
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

#include <memory>

namespace engine {

class Material;

/// A camera's own sky: overrides the scene's skybox for the Camera on the same object when that camera
/// clears to the skybox. A null material falls back to the scene's.
class Skybox final : public Component {
    GW_REFLECT(Skybox);

    std::shared_ptr<Material> material;
};

} // namespace engine
