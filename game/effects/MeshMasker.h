#pragma once
#include "engine/runtime/Behaviour.h"

namespace game {

/// Moves the own material of every renderer on its object and active children to render queue 3002, so
/// those meshes draw after everything with a lower queue (glass, masks over portal views).
class MeshMasker : public engine::Behaviour {
    GW_REFLECT(MeshMasker);

    static constexpr int kQueue = 3002;

protected:
    void start() override;
};

} // namespace game
