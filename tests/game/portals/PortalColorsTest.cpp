/*
 * Checks how the two chosen portal colours reach materials, particle effects and interface
 * buttons. The choice is a pair of indices in the static VantrelGames::ps. UpdateColors() looks
 * them up in the component's own table, tints what lies below its object by material name, and
 * tints two buttons found by object name. A test therefore sets the indices first, then calls
 * UpdateColors() or runs a frame. The last two tests use the table and rims of the template that
 * makePair() brings in.
 */
#include "PortalTestScene.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Shader.h"
#include "engine/ui/Image.h"
#include "game/portals/PortalColors.h"

using engine::Color;
using engine::GameObject;
using game::PortalColors;
using game::VantrelGames;

namespace {

using engine::ui::Image;

// Sets up a holder with a computed table and two buttons. The buttons stand outside the holder, so
// they can only be reached by name, while renderers are added below it as each test needs them.
class PortalColorsTest : public portal_test::PortalScene {
protected:
    void SetUp() override {
        PortalScene::SetUp();
        holder = &scene().createObject("Portals");
        colors = holder->addComponent<PortalColors>();
        // The ramp makes each entry different, so a wrong index shows up as a wrong colour: entry
        // 0 is (0, 1, 0.5) and entry 17 is (1, 0, 0.5).
        for (int i = 0; i < 18; ++i)
            colors->colors.push_back({i / 17.0f, 1.0f - i / 17.0f, 0.5f, 1.0f});
        button1 = addImage("Portal1Button");
        button2 = addImage("Portal2Button");
    }
    Image* addImage(const char* name) {
        GameObject& o = scene().createObject(name);
        return o.addComponent<Image>();
    }
    /// A renderer below the holder with one shared material of this name.
    engine::MeshRenderer* addRenderer(const std::string& materialName, GameObject* parent = nullptr) {
        GameObject& o = scene().createObject(materialName + " object");
        o.transform().setParent(&(parent ? parent : holder)->transform(), false);
        auto* r = o.addComponent<engine::MeshRenderer>();
        // The material has no shader, since the name alone decides which portal's colour it takes.
        r->setSharedMaterial(std::make_shared<engine::Material>(nullptr, materialName));
        return r;
    }
    // The expected button colour: the table's red, green and blue, with its alpha replaced by 0.5.
    static Color rgbHalf(Color c) { return {c.r, c.g, c.b, 0.5f}; }

    GameObject* holder = nullptr;
    PortalColors* colors = nullptr;
    Image* button1 = nullptr;
    Image* button2 = nullptr;
};

// Renderers from earlier rounds stay below the holder and are tinted again, but the checks look
// only at the four made in the current round.
TEST_F(PortalColorsTest, MaterialsTakeTheirPortalsColourAndButtonsHalfAlpha) {
    struct Case {
        int selected1, selected2;
    };
    // Covers the first and last table entries, and one colour chosen for both portals.
    for (Case c : {Case{0, 1}, Case{5, 5}, Case{17, 3}}) {
        SCOPED_TRACE(testing::Message() << c.selected1 << ", " << c.selected2);
        VantrelGames::ps.selectedcolor1 = c.selected1;
        VantrelGames::ps.selectedcolor2 = c.selected2;
        auto* first = addRenderer("Portal1Rim");
        // The portal's name may stand anywhere in the material name, not just at its start.
        auto* second = addRenderer("GlowPortal2");
        // A name that holds both portals takes the second one's colour.
        auto* both = addRenderer("Portal1Portal2");
        auto* other = addRenderer("Walls");
        const Color otherBefore = other->sharedMaterial()->color();
        colors->UpdateColors();
        const Color c1 = colors->colors[static_cast<size_t>(c.selected1)];
        const Color c2 = colors->colors[static_cast<size_t>(c.selected2)];
        EXPECT_EQ(first->material()->color(), c1);
        EXPECT_EQ(second->material()->color(), c2);
        EXPECT_EQ(both->material()->color(), c2);
        EXPECT_EQ(other->material()->color(), otherBefore);
        EXPECT_EQ(button1->color, rgbHalf(c1));
        EXPECT_EQ(button2->color, rgbHalf(c2));
    }
}

// Tinting must not write into a material that something else may share. The renderer is switched
// to a copy, while the shared one keeps its colour.
TEST_F(PortalColorsTest, EachRendererGetsItsOwnCopySoOtherUsersKeepTheirColour) {
    auto* tinted = addRenderer("Portal1Mat");
    const auto shared = tinted->sharedMaterial();
    const Color before = shared->color();
    // Entry 0 is the one in use, as this test leaves the selection alone. Its alpha of 0.3 tells
    // the two rules apart: the material takes 0.3 and the button still gets 0.5.
    colors->colors[0] = {0.2f, 0.4f, 0.6f, 0.3f};
    colors->UpdateColors();
    EXPECT_EQ(shared->color(), before);
    EXPECT_NE(tinted->sharedMaterial(), shared);
    EXPECT_EQ(tinted->sharedMaterial()->color(), Color(0.2f, 0.4f, 0.6f, 0.3f)); // the table's alpha
    EXPECT_EQ(button1->color, Color(0.2f, 0.4f, 0.6f, 0.5f));
}

TEST_F(PortalColorsTest, InactiveBranchesAreLeftAloneButAnInactiveButtonIsFound) {
    GameObject& branch = scene().createObject("Branch");
    branch.transform().setParent(&holder->transform(), false);
    auto* hidden = addRenderer("Portal1Hidden", &branch);
    auto* shown = addRenderer("Portal1Shown");
    // The renderer's own object stays switched on; it is inactive only through its parent, and
    // that is enough for it to be skipped.
    branch.setActive(false);
    button1->gameObject().setActive(false);
    // Kept from before the call, so that the pointer comparison below can detect a copy as well as
    // a changed colour.
    const auto hiddenShared = hidden->sharedMaterial();
    const Color before = hiddenShared->color();
    colors->UpdateColors();
    EXPECT_EQ(hidden->sharedMaterial(), hiddenShared); // not even copied
    EXPECT_EQ(hiddenShared->color(), before);
    EXPECT_EQ(shown->sharedMaterial()->color(), colors->colors[0]);
    EXPECT_EQ(button1->color, rgbHalf(colors->colors[0]));
}

// Nothing calls UpdateColors() here: the component has to do it by itself within the first frame,
// using the index chosen beforehand.
TEST_F(PortalColorsTest, ColoursAreAppliedBeforeTheFirstFrame) {
    VantrelGames::ps.selectedcolor1 = 4;
    auto* rim = addRenderer("Portal1Rim");
    runFrames(1);
    EXPECT_EQ(rim->sharedMaterial()->color(), colors->colors[4]);
    EXPECT_EQ(button1->color, rgbHalf(colors->colors[4]));
}

// Particle effects below the holder are tinted like renderers, in their shader's main colour, each on its
// own copy; an effect on an inactive object is left alone.
TEST_F(PortalColorsTest, ParticleEffectsTakeTheirPortalsColourOnTheirOwnCopy) {
    VantrelGames::ps.selectedcolor1 = 2;
    VantrelGames::ps.selectedcolor2 = 9;
    auto addEffect = [&](const std::string& materialName, const char* shader, bool active) {
        GameObject& o = scene().createObject(materialName + " effect");
        o.transform().setParent(&holder->transform(), false);
        auto* effect = o.addComponent<engine::ParticleEffect>();
        effect->material = std::make_shared<engine::Material>(engine::Shader::find(shader), materialName);
        // Switched off only after the material is in place, so the hidden effect differs from the
        // others in nothing but its active state.
        o.setActive(active);
        return effect;
    };
    auto* glow1 = addEffect("Portal1Glow", "Particles/Additive", true);
    auto* glow2 = addEffect("Portal2Sparks", "Particles/Alpha Blended", true);
    // This shader's main colour is read with color(), while the two particle shaders keep theirs
    // in "_TintColor". The tint has to land in the right property for each.
    auto* plain = addEffect("Portal1Flat", "Unlit/Color", true);
    auto* hidden = addEffect("Portal2Hidden", "Particles/Additive", false);
    const auto shared1 = glow1->material;
    const auto hiddenShared = hidden->material;
    colors->UpdateColors();
    EXPECT_EQ(glow1->material->getColor("_TintColor"), colors->colors[2]);
    EXPECT_EQ(glow2->material->getColor("_TintColor"), colors->colors[9]);
    EXPECT_EQ(plain->material->color(), colors->colors[2]);
    EXPECT_NE(glow1->material, shared1);
    // The untouched white shows that the tint went to the copy alone.
    EXPECT_EQ(shared1->getColor("_TintColor"), Color(1, 1, 1, 1));
    // The copy's name still contains "Portal1", which is why the second call below can match it
    // again.
    EXPECT_EQ(glow1->material->name(), "Portal1Glow (Instance)");
    EXPECT_EQ(hidden->material, hiddenShared);
    EXPECT_EQ(hiddenShared->getColor("_TintColor"), Color(1, 1, 1, 1));
    // A second call tints the same copy.
    const auto copy = glow1->material;
    VantrelGames::ps.selectedcolor1 = 3;
    colors->UpdateColors();
    // Copying on each call would pile up materials, so an effect that already has its own copy
    // keeps it.
    EXPECT_EQ(glow1->material, copy);
    EXPECT_EQ(copy->getColor("_TintColor"), colors->colors[3]);
}

// The template's portals carry rims named for their portal, so the two show their chosen colours.
TEST_F(PortalColorsTest, TheTemplatesRimsTakeTheChosenColours) {
    VantrelGames::ps.selectedcolor1 = 6;
    VantrelGames::ps.selectedcolor2 = 2;
    makePair();
    auto* table = portals->getComponent<PortalColors>();
    table->UpdateColors();
    // Pairs each rim's path below the portals with the table index chosen above; the indices
    // differ, so swapped portals would fail.
    for (auto [rim, colour] : {std::pair{"Portal1/Portal1Rim", 6}, std::pair{"Portal2/Portal2Rim", 2}}) {
        SCOPED_TRACE(rim);
        engine::Transform* found = portals->transform().find(rim);
        ASSERT_NE(found, nullptr);
        auto* renderer = found->gameObject().getComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->sharedMaterial()->color(), table->colors[static_cast<size_t>(colour)]);
    }
}

TEST_F(PortalColorsTest, TheTemplateOffersEighteenColours) {
    makePair();
    auto* table = portals->getComponent<PortalColors>();
    ASSERT_NE(table, nullptr);
    // A longer table passes too; a shorter one would leave some colour numbers without an entry.
    EXPECT_GE(table->colors.size(), static_cast<size_t>(VantrelGames::kColorCount));
}

} // namespace
