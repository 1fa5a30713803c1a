/*
 * Reports the graphics device's screen size when one is available and a settable fallback
 * otherwise, deciding anew on each call. Density is a separate stored number that does not scale
 * the size.
 */
#include "engine/ui/Screen.h"

#include "engine/core/Assert.h"
#include "engine/render/Graphics.h"

namespace engine::ui {
namespace {
int s_fallbackWidth = 1920;
int s_fallbackHeight = 1080;
float s_density = 1.0f;
} // namespace

int Screen::width() {
    return Graphics::available() ? Graphics::screenWidth() : s_fallbackWidth;
}
int Screen::height() {
    return Graphics::available() ? Graphics::screenHeight() : s_fallbackHeight;
}

void Screen::setFallbackSize(int width, int height) {
    GW_ASSERT(width > 0 && height > 0, "Screen::setFallbackSize(): the size must be positive");
    s_fallbackWidth = width;
    s_fallbackHeight = height;
}

float Screen::density() {
    return s_density;
}

void Screen::setDensity(float density) {
    // The condition is also false for NaN, and the upper bound rules out infinity.
    GW_ASSERT(density > 0.0f && density < 100.0f,
              "Screen::setDensity(): the density must be a positive number");
    s_density = density;
}

} // namespace engine::ui
