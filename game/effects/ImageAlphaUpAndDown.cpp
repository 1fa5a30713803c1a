/*
 * Pulses an image's alpha from a routine that start launches and that loops without end. Each pass
 * runs the curve time from 0 to 1 and adds or subtracts the curve's value once per frame. The
 * direction lives in a field rather than in the pass, so a fade may span several passes, or turn
 * round in the middle of one.
 */
#include "game/effects/ImageAlphaUpAndDown.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace game {

GW_DEFINE_TYPE(ImageAlphaUpAndDown)
void ImageAlphaUpAndDown::reflect(engine::TypeBuilder<ImageAlphaUpAndDown>& b) {
    b.field("speed", &ImageAlphaUpAndDown::speed)
        .field("animcurve", &ImageAlphaUpAndDown::animcurve)
        .field("alphastart", &ImageAlphaUpAndDown::alphastart)
        .field("alphaend", &ImageAlphaUpAndDown::alphaend)
        .field("theimage", &ImageAlphaUpAndDown::theimage)
        .field("goingup", &ImageAlphaUpAndDown::goingup);
}

void ImageAlphaUpAndDown::start() {
    theimage = gameObject().getComponentInChildren<engine::ui::Image>();
    startRoutine(pulse());
}

engine::Routine ImageAlphaUpAndDown::pulse() {
    for (;;) {
        // Without an image the pass waits a frame and looks again rather than touch nothing.
        while (!theimage) {
            co_await engine::WaitFrame{};
            theimage = gameObject().getComponentInChildren<engine::ui::Image>();
        }
        // The colour is read once per pass and written back whole, so a colour set elsewhere
        // during the pass is overwritten.
        engine::Color c = theimage->color;
        float t = 0.0f;
        do {
            t = std::min(t + engine::Time::deltaTime() * speed, 1.0f);
            // The step is per frame and not scaled by frame time. With a value of 0.1, alpha 0.95
            // going up is held at 1 and the next frame gives 0.9.
            const float v = animcurve.evaluate(t);
            if (goingup) {
                c.a += v;
                if (c.a >= 1.0f) {
                    c.a = 1.0f;
                    goingup = false;
                }
            } else {
                c.a -= v;
                if (c.a <= 0.0f) {
                    c.a = 0.0f;
                    goingup = true;
                }
            }
            // The image may have gone during the last wait, so the handle is tested again before
            // it is written.
            if (!theimage) break;
            theimage->color = c;
            co_await engine::WaitFrame{};
        } while (t < 1.0f);
        co_await engine::WaitFrame{};
    }
}

} // namespace game
