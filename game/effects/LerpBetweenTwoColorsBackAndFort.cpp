/*
 * Blends an image's colour between two ends, advancing one leg timer per frame. The timer and the
 * direction are both reflected fields, so a scene can start an object partway through a leg. At
 * the end of a leg the direction flips and the timer restarts.
 */
#include "game/effects/LerpBetweenTwoColorsBackAndFort.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace game {

GW_DEFINE_TYPE(LerpBetweenTwoColorsBackAndFort)
void LerpBetweenTwoColorsBackAndFort::reflect(engine::TypeBuilder<LerpBetweenTwoColorsBackAndFort>& b) {
    b.field("c1", &LerpBetweenTwoColorsBackAndFort::c1)
        .field("c2", &LerpBetweenTwoColorsBackAndFort::c2)
        .field("animcurve", &LerpBetweenTwoColorsBackAndFort::animcurve)
        .field("speed", &LerpBetweenTwoColorsBackAndFort::speed)
        .field("theimage", &LerpBetweenTwoColorsBackAndFort::theimage)
        .field("goingup", &LerpBetweenTwoColorsBackAndFort::goingup)
        .field("t", &LerpBetweenTwoColorsBackAndFort::t);
}

void LerpBetweenTwoColorsBackAndFort::awake() {
    // Replaces whatever the reflected field held with the object's own image.
    theimage = gameObject().getComponent<engine::ui::Image>();
}

void LerpBetweenTwoColorsBackAndFort::update() {
    t += engine::Time::deltaTime() * speed;
    engine::Color from = c1, to = c2;
    if (goingup) {
        if (t >= 1.0f) {
            t = 1.0f;
            // The flip takes effect next frame: the ends for this frame are already chosen, so the
            // finished leg still shows its final colour.
            goingup = false;
        }
    } else {
        from = c2;
        to = c1;
        if (t >= 1.0f) {
            t = 1.0f;
            goingup = true;
        }
    }
    // With t 0.5 and a curve value of 0.8 the blend is 0.4. The far colour is reached only if the
    // curve gives at least 1 at time 1; the clamp stops larger values from overshooting it.
    const float k = std::clamp(t * animcurve.evaluate(t), 0.0f, 1.0f);
    if (theimage)
        theimage->color = engine::Color(from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k,
                                        from.b + (to.b - from.b) * k, from.a + (to.a - from.a) * k);
    // Reset only after blending, or the end of the leg would never be drawn. Time beyond 1 is
    // dropped, not carried over.
    if (t >= 1.0f) t = 0.0f;
}

} // namespace game
