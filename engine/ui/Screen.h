#pragma once

namespace engine::ui {

/// Size of the screen the interface lays itself out on, in pixels. With a graphics device it is the
/// device's screen; without one (logic tests, runs that do not draw) it is a fallback size, 1920 x 1080
/// unless set, so layout and pointer routing behave as on a real screen.
class Screen {
public:
    static int width();
    static int height();
    /// The size used while no graphics device is attached.
    static void setFallbackSize(int width, int height);

    /// Device pixels per density-independent pixel (a page's CSS pixel, a phone's dp): 1 on an ordinary
    /// desktop screen, 2 to 4 on phones. Interface sizes meant as lengths on the glass use it.
    static float density();
    /// Set by the platform (the window's drawable over its size, a page's pixel ratio) or a runner flag.
    static void setDensity(float density);
    /// Density-independent pixels in a millimetre: a 48-pixel touch target is the 9 mm a thumb needs.
    static constexpr float kPixelsPerMillimetre = 48.0f / 9.0f;
};

} // namespace engine::ui
