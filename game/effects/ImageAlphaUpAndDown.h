#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/AnimationCurve.h"

namespace engine::ui {
class Image;
}

namespace game {

/// Fades an interface image in and out, again and again. The curve gives the alpha change of one frame
/// as a function of the pass's time (0..1, advancing `speed` per second); the direction flips whenever
/// the alpha reaches 0 or 1.
class ImageAlphaUpAndDown : public engine::Behaviour {
    GW_REFLECT(ImageAlphaUpAndDown);

    /// Passes per second.
    float speed = 1.0f;
    /// Alpha change per frame against the pass's time.
    engine::ui::AnimationCurve animcurve;
    /// Carried for designers; the pulse always runs between 0 and 1.
    float alphastart = 0.0f;
    float alphaend = 1.0f;
    /// The first image on the object or its children.
    engine::Handle<engine::ui::Image> theimage;
    /// Fading in (true) or out.
    bool goingup = true;

protected:
    void start() override;

private:
    engine::Routine pulse();
};

} // namespace game
