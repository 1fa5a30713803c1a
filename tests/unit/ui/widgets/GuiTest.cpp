#include "UiFixture.h"

#include "engine/ui/Gui.h"

using namespace engine;
using namespace engine::ui;

namespace ui_test {
namespace {

class GuiTest : public UiFixture {};

TEST_F(GuiTest, OnGuiRunsALayoutAndARepaintPassAndOnlyTheRepaintDraws) {
    GuiCounter& counter = *scene().createObject("Overlay").addComponent<GuiCounter>();
    frame();
    // The first label call made the interface system, which runs the Repaint pass in the same frame.
    EXPECT_EQ(counter.layouts, 1);
    EXPECT_EQ(counter.repaints, 1);
    frame();
    EXPECT_EQ(counter.layouts, 2);
    EXPECT_EQ(counter.repaints, 2);
    ASSERT_EQ(ui().labels().size(), 1u);
    const GuiLabel& l = ui().labels()[0];
    EXPECT_EQ(l.text, "pass 4"); // drawn in the fourth pass: layout, repaint, layout, repaint
    EXPECT_EQ(l.position, Rect(0, 0, 300, 20));
    EXPECT_EQ(l.style.fontSize, 40);
    EXPECT_EQ(l.style.normal.textColor, Color(0, 0, 0.5f, 1));
    EXPECT_EQ(l.style.alignment, TextAnchor::UpperLeft);
    EXPECT_EQ(Gui::eventType(), GuiEventType::Layout);

    // A disabled component's onGUI does not run, and its labels go with the next pass.
    counter.setEnabled(false);
    frame();
    EXPECT_TRUE(ui().labels().empty());
    EXPECT_EQ(counter.repaints, 2);
}

TEST_F(GuiTest, LabelsOutsideARepaintPassAreIgnored) {
    Gui::label(Rect(0, 0, 10, 10), "outside onGUI");
    frame();
    EXPECT_TRUE(ui().labels().empty());
}

} // namespace
} // namespace ui_test
