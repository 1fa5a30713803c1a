#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

#include <memory>

namespace engine {
class Material;
class MeshRenderer;
} // namespace engine

namespace game {

/// An energy receiver (tag "EnergyReceiver"): an energy ball reaching it powers every platform with its
/// mechanism id. It shows that it has been powered by giving its indicator the powered material.
class EnergyReceiver : public engine::Behaviour {
    GW_REFLECT(EnergyReceiver);

    /// Mechanism id: moving and rising platforms with this id are powered by it.
    int id = 0;
    /// Optional: the renderer that shows the receiver's state, and the material it takes once powered.
    engine::Handle<engine::MeshRenderer> indicator;
    std::shared_ptr<engine::Material> poweredmaterial;

    /// Shows the receiver as powered (does nothing without an indicator and its material).
    void ShowPowered();
};

} // namespace game
