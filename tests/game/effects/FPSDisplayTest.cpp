/*
 * Checks the frame-rate overlay through the label it hands to the interface system: its smoothed
 * timing, its layout for several screen heights and its text format. The fixture creates the
 * display and reads back the label, which must be the only one in the scene. A test that makes
 * several displays has to destroy each before the next.
 */
#include "SceneFixture.h"

#include "engine/scene/Objects.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/Screen.h"
#include "game/effects/FPSDisplay.h"

namespace {

class FPSDisplayTest : public testing_support::SceneFixture {
protected:
    game::FPSDisplay& display() { return *scene().createObject("Overlay").addComponent<game::FPSDisplay>(); }
    const engine::ui::GuiLabel& label() {
        const auto& labels = scene().system<engine::ui::InterfaceSystem>().labels();
        EXPECT_EQ(labels.size(), 1u);
        return labels.front();
    }
};

TEST_F(FPSDisplayTest, SettlesAtTheSteadyFrameTimeAndRate) {
    engine::ui::Screen::setFallbackSize(1920, 1080);
    game::FPSDisplay& d = display();
    // Right after start-up the average is small and the rate far too high.
    runFrames(1, 1.0f / 60.0f);
    // The average starts at zero and takes a tenth of the difference each frame: 16.67 ms x 0.1 =
    // 1.67 ms, which reads as 600 fps.
    EXPECT_EQ(label().text, "1.7 ms (600 fps)");
    runFrames(300, 1.0f / 60.0f);
    EXPECT_NEAR(d.smoothedDeltaTime(), 1.0f / 60.0f, 1e-6f);
    EXPECT_EQ(label().text, "16.7 ms (60 fps)");
}

TEST_F(FPSDisplayTest, TheLabelFollowsTheScreenHeight) {
    struct Case {
        int w, h, font, rectHeight;
    };
    // Font and rectangle heights are 4% and 2% of the screen height, cut to whole numbers: 720
    // gives 28.8 and 14.4, so 28 and 14, and 49 gives 1.96 and 0.98, so 1 and 0.
    for (Case c : {Case{1920, 1080, 43, 21}, Case{1280, 720, 28, 14}, Case{800, 49, 1, 0}}) {
        engine::ui::Screen::setFallbackSize(c.w, c.h);
        display();
        runFrames(1, 0.02f);
        const engine::ui::GuiLabel& l = label();
        EXPECT_EQ(l.style.fontSize, c.font) << c.h;
        EXPECT_EQ(l.position.height, static_cast<float>(c.rectHeight)) << c.h;
        EXPECT_EQ(l.position.width, static_cast<float>(c.w));
        EXPECT_EQ(l.position.x, 0.0f);
        EXPECT_EQ(l.style.alignment, engine::ui::TextAnchor::UpperLeft);
        EXPECT_EQ(l.style.normal.textColor, engine::Color(0, 0, 0.5f, 1));
        engine::destroyImmediate(*scene().find("Overlay"));
    }
}

TEST(FPSDisplayText, FormatsOneDecimalOfMillisecondsAndAWholeRate) {
    EXPECT_EQ(game::FPSDisplay::labelText(1.0f / 60.0f), "16.7 ms (60 fps)");
    EXPECT_EQ(game::FPSDisplay::labelText(0.04f), "40.0 ms (25 fps)");
    EXPECT_EQ(game::FPSDisplay::labelText(1.0f / 30.5f), "32.8 ms (31 fps)"); // 30.5 rounds away from zero
}

} // namespace
