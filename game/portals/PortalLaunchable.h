#pragma once
#include "engine/core/Math.h"

namespace game {

/// What a floor portal throws up as it comes out. The player implements it, so that the portals need not
/// know the player.
class PortalLaunchable {
public:
    /// Thrown up at `velocity`, m/s, unless it was thrown a moment ago.
    virtual void launch(engine::Vector3 velocity) = 0;
    /// Makes this, on a crossing clone, a stand-in that does nothing of its own.
    virtual void standIn() = 0;

protected:
    ~PortalLaunchable() = default;
};

} // namespace game
