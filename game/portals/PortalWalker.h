#pragma once

namespace game {

/// A character that walks through the portals, as the crossing sees it. The player's controller
/// implements it, so that the portals need not know the player.
class PortalWalker {
public:
    /// Vertical speed, m/s (down is negative): a floor portal throws the walker up by it.
    virtual float verticalSpeed() const = 0;
    /// The crossing has turned the walker's body: its look starts again from the new pose.
    virtual void restartLook() = 0;
    /// Makes this walker, on a crossing clone, a stand-in that does not walk and keeps the camera rest
    /// position of `original` (the walker it mirrors), when there is one.
    virtual void standInFor(const PortalWalker* original) = 0;

protected:
    ~PortalWalker() = default;
};

} // namespace game
