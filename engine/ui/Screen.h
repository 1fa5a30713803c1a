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
};

} // namespace engine::ui
