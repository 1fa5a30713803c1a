// How level surfaces look: portal walls light and plain, every other surface dark and textured, and
// textures laid in world space so that pieces of any size and place show the same texels.
#include "SceneRenderTest.h"

#include "engine/scene/AssetStore.h"

#include <cmath>
#include <string>

namespace {

using namespace engine;

// Renders quads with the level materials and judges them by the pixels that come out. Both tests
// set a camera and a light, stand the quads three units ahead and call frame(). measure() reduces
// the middle of an image to a Patch, whose mean tells light from dark and whose spread tells plain
// from textured; the second test also compares two images pixel by pixel. The fixture sets the
// image size and the ambient light before either test draws.
struct Patch {
    double mean = 0;   ///< mean luminance, 0..1
    double spread = 0; ///< standard deviation of the luminance
};

/// Luminance figures of a square of `half` pixels either side of the image centre.
Patch measure(const Image& img, int half) {
    // One pass is enough because the variance is the mean of the squares less the square of the
    // mean: values 0.2 and 0.6 give 0.2 - 0.16 = 0.04, a spread of 0.2.
    double sum = 0, sq = 0;
    int n = 0;
    // The upper bounds are exclusive, so a half of 48 covers 96 x 96 pixels. It must be above 0,
    // or n stays 0 in the division below, and no more than half of either image side.
    for (int y = img.height / 2 - half; y < img.height / 2 + half; ++y)
        for (int x = img.width / 2 - half; x < img.width / 2 + half; ++x) {
            const Color c = img.pixel(x, y);
            const double l = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            sum += l;
            sq += l * l;
            ++n;
        }
    Patch p;
    p.mean = sum / n;
    // On an even patch rounding can take the difference just below zero, and its square root would
    // be NaN.
    p.spread = std::sqrt(std::max(0.0, sq / n - p.mean * p.mean));
    return p;
}

class LevelLookTest : public gwtest::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        // The base SetUp has to run first. A height of 128 leaves 64 pixels either side of the
        // centre, room for the 48 used below.
        m_context->resize(256, 128);
        scene().system<RenderSystem>().setAmbientLight(Color(0.4f, 0.42f, 0.46f));
    }
    std::shared_ptr<Material> material(const std::string& path) {
        auto m = AssetStore::main().load<Material>(path);
        EXPECT_TRUE(m) << path;
        return m;
    }
};

TEST_F(LevelLookTest, PortalWallsReadLightAndPlainEveryOtherSurfaceDarkAndTextured) {
    camera("Main Camera", {0, 0, 0});
    light(glm::normalize(Vector3(0.3f, -1, 1)));
    struct Case {
        const char* material;
        bool takesPortals;
    };
    const Case cases[] = {
        {"materials/WallsPlaceable.json", true},
        {"materials/Walls.json", false},
        {"materials/Floor.json", false},
        {"materials/Metal.json", false},
    };
    std::vector<GameObject*> panels;
    for (const Case& c : cases) {
        panels.push_back(&shape(c.material, {0.3f, 0.2f, 3}, Vector3(6, 6, 1), material(c.material), "quad"));
        // All the panels stand in the same place, so they start hidden and the loop below shows
        // one at a time.
        panels.back()->setActive(false);
    }
    // The darkest mean starts at 1, the top of the range, so the first dark surface replaces it.
    Patch light{}, darkest{1, 0};
    double leastDarkVariation = 1;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].material);
        for (std::size_t j = 0; j < panels.size(); ++j)
            panels[j]->setActive(i == j);
        const Patch p = measure(frame(), 48);
        if (cases[i].takesPortals) {
            EXPECT_GT(p.mean, 0.7);
            light = p;
        } else {
            EXPECT_LT(p.mean, 0.4);
            darkest.mean = std::min(darkest.mean, p.mean);
            // Spread is divided by mean so that a dark surface is not taken for plain: 0.03 over a
            // mean of 0.2 is 0.15, but over 0.8 it is under 0.04.
            leastDarkVariation = std::min(leastDarkVariation, p.spread / p.mean);
        }
    }
    // Textured: for its brightness, each dark surface varies more across the patch than the plain one.
    EXPECT_GT(leastDarkVariation, 1.5 * light.spread / light.mean);
    EXPECT_GT(light.mean, 2 * darkest.mean);
}

TEST_F(LevelLookTest, TexelsStayPutInTheWorldWhateverThePiecesSizeOrPlace) {
    camera("Main Camera", {0, 0, 0});
    light(glm::normalize(Vector3(0.3f, -1, 1)));
    GameObject& wall = shape("Wall", {0, 0, 3}, Vector3(4, 4, 1), material("materials/Walls.json"), "quad");
    const Image small = frame();
    ASSERT_GT(measure(small, 40).spread, 0.01); // there is texture to compare
    struct Case {
        Vector3 position, scale;
    };
    // The first case changes only the size, the second only the place, the third both. Depth stays
    // at 3, so a world point keeps its pixel.
    const Case cases[] = {
        {{0, 0, 3}, {9, 7, 1}}, {{0.7f, -0.4f, 3}, {4, 4, 1}}, {{-1.1f, 0.9f, 3}, {12, 12, 1}}};
    for (const Case& c : cases) {
        wall.transform().setPosition(c.position);
        wall.transform().setLocalScale(c.scale);
        const Image other = frame();
        double worst = 0;
        for (int y = small.height / 2 - 30; y < small.height / 2 + 30; ++y)
            for (int x = small.width / 2 - 30; x < small.width / 2 + 30; ++x) {
                const Color a = small.pixel(x, y), b = other.pixel(x, y);
                // The largest difference of a single channel is kept, not an average, so one texel
                // out of place is enough to fail.
                worst = std::max({worst, double(std::abs(a.r - b.r)), double(std::abs(a.g - b.g)),
                                  double(std::abs(a.b - b.b))});
            }
        EXPECT_LT(worst, 0.02) << "scale " << c.scale.x << " at x " << c.position.x;
    }
}

} // namespace
