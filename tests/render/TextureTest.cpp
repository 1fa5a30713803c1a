// Textures: PNG and JPEG files, procedural textures, and sampling on the GPU (orientation, tiling, offset,
// wrap modes).
#include "RenderTestContext.h"
#include "RenderTestUtil.h"
#include "ScratchDir.h"

#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Renderer.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>

namespace {

using namespace engine;
using gwtest::colourNear;

// In a folder of this process and test: the file's own name is the texture's name.
std::string tempPath(const char* name) {
    const std::filesystem::path dir = testing_support::scratchPath("texture");
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

TEST(ImageFileTest, PngRoundTripKeepsEveryPixelAndStoresTheTopRowFirst) {
    Image image(3, 2, Color(0, 0, 1, 1));
    image.setPixel(0, 0, Color(1, 0, 0, 1));    // bottom left
    image.setPixel(2, 1, Color(0, 1, 0, 0.5f)); // top right, half transparent
    const std::string path = tempPath("gw_roundtrip.png");
    std::string error;
    ASSERT_TRUE(writePng(path, image, &error)) << error;

    TextureResult loaded = Texture::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.texture->name(), "gw_roundtrip");
    EXPECT_EQ(loaded.texture->image().pixels, image.pixels);

    // In the file the first row is the top one.
    int w = 0, h = 0, n = 0;
    unsigned char* raw = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[(1 * 3 + 0) * 4 + 0], 255); // file row 1 (bottom), x 0: red
    EXPECT_EQ(raw[(0 * 3 + 2) * 4 + 1], 255); // file row 0 (top), x 2: green
    stbi_image_free(raw);
    std::filesystem::remove(path);
}

TEST(ImageFileTest, JpegFilesLoadAndBadFilesNameThemselves) {
    Image image(16, 16, Color(1, 0, 0, 1));
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, Color(0, 0, 1, 1));
    image.flipVertically(); // stb writes the first row at the top
    const std::string path = tempPath("gw_photo.jpg");
    ASSERT_NE(stbi_write_jpg(path.c_str(), 16, 16, 4, image.pixels.data(), 95), 0);

    TextureResult loaded = Texture::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.texture->width(), 16);
    EXPECT_TRUE(colourNear(loaded.texture->image().pixel(4, 2), Color(1, 0, 0), 0.06f));
    EXPECT_TRUE(colourNear(loaded.texture->image().pixel(4, 13), Color(0, 0, 1), 0.06f));
    std::filesystem::remove(path);

    const std::string junk = tempPath("gw_junk.png");
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("not an image", f);
    std::fclose(f);
    for (const std::string& bad : {junk, tempPath("gw_missing.png")}) {
        TextureResult r = Texture::load(bad);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(bad), std::string::npos) << r.error;
    }
    std::filesystem::remove(junk);
}

TEST(ProceduralTextureTest, CheckerAndGridLayOutTheirCellsAndTile) {
    const Color a(1, 1, 1), b(0, 0, 0);
    auto checker = procedural::checker(64, 4, a, b);
    const Image& c = checker->image();
    EXPECT_TRUE(colourNear(c.pixel(0, 0), a));
    EXPECT_TRUE(colourNear(c.pixel(15, 15), a));
    EXPECT_TRUE(colourNear(c.pixel(16, 0), b));
    EXPECT_TRUE(colourNear(c.pixel(0, 16), b));
    EXPECT_TRUE(colourNear(c.pixel(16, 16), a));
    EXPECT_TRUE(colourNear(c.pixel(63, 63), a)); // even cell count: opposite corners match, so it tiles

    const Color bg(1, 1, 1), line(0, 0, 0);
    auto grid = procedural::grid(64, 4, 4, bg, line);
    const Image& g = grid->image();
    EXPECT_TRUE(colourNear(g.pixel(0, 8), line));  // a cell edge
    EXPECT_TRUE(colourNear(g.pixel(63, 8), line)); // the other half of the same edge when tiled
    EXPECT_TRUE(colourNear(g.pixel(16, 8), line)); // edge between cells 0 and 1
    EXPECT_TRUE(colourNear(g.pixel(8, 8), bg));    // middle of a cell
}

TEST(ProceduralTextureTest, NoiseIsRepeatableBySeedStaysInRangeAndWrapsSmoothly) {
    const Color lo(0.2f, 0.2f, 0.2f), hi(0.8f, 0.8f, 0.8f);
    auto a = procedural::noise(64, 4, 7, lo, hi);
    auto again = procedural::noise(64, 4, 7, lo, hi);
    auto other = procedural::noise(64, 4, 8, lo, hi);
    EXPECT_EQ(a->image().pixels, again->image().pixels);
    EXPECT_NE(a->image().pixels, other->image().pixels);
    float wrapStep = 0, maxStep = 0, smallest = 1, largest = 0;
    const Image& img = a->image();
    for (int y = 0; y < 64; ++y) {
        wrapStep = std::max(wrapStep, std::abs(img.pixel(0, y).r - img.pixel(63, y).r));
        for (int x = 1; x < 64; ++x)
            maxStep = std::max(maxStep, std::abs(img.pixel(x, y).r - img.pixel(x - 1, y).r));
        for (int x = 0; x < 64; ++x) {
            smallest = std::min(smallest, img.pixel(x, y).r);
            largest = std::max(largest, img.pixel(x, y).r);
        }
    }
    // Across the wrap the step is no larger than between neighbours inside the texture.
    EXPECT_LE(wrapStep, maxStep + 1.0f / 255);
    EXPECT_GE(smallest, 0.2f - 0.01f);
    EXPECT_LE(largest, 0.8f + 0.01f);
    EXPECT_GT(largest - smallest, 0.2f); // it does vary
}

TEST(ProceduralTextureTest, BuiltinNamesGiveSharedTextures) {
    for (const char* name : {"white", "black", "grey", "checker", "grid", "noise"}) {
        auto t = procedural::builtin(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t, procedural::builtin(name));
        EXPECT_FALSE(t->image().empty());
    }
    EXPECT_EQ(procedural::builtin("plaid"), nullptr);
}

class TextureGpuTest : public gwtest::RenderTest {
protected:
    // Draws `texture` over a 16 x 16 target with Unlit/Texture and returns the pixels.
    Image drawTextured(const std::shared_ptr<Texture>& texture, Vector2 scale = Vector2(1),
                       Vector2 offset = Vector2(0)) {
        Material m(Shader::find("Unlit/Texture"));
        m.setMainTexture(texture);
        m.setMainTextureScale(scale);
        m.setMainTextureOffset(offset);
        RenderTexture target(16, 16, 0);
        detail::Renderer::bindTarget(&target);
        detail::Renderer::clear(Color(0, 0, 0, 1), false);
        detail::Renderer::beginView({});
        EXPECT_TRUE(detail::Renderer::bindMaterial(m));
        detail::Renderer::drawMesh(*primitives::quad(), 0, math::trs({}, math::identity(), Vector3(2, 2, 1)));
        return Graphics::readPixels(&target);
    }

    std::shared_ptr<Texture> quadrants() {
        Image img(2, 2);
        img.setPixel(0, 0, Color(1, 0, 0)); // bottom left red
        img.setPixel(1, 0, Color(0, 1, 0)); // bottom right green
        img.setPixel(0, 1, Color(0, 0, 1)); // top left blue
        img.setPixel(1, 1, Color(1, 1, 1)); // top right white
        auto t = std::make_shared<Texture>(std::move(img));
        t->setFilterMode(FilterMode::Point);
        return t;
    }
};

TEST_F(TextureGpuTest, TexturesSampleTheRightWayUpWithTilingAndOffset) {
    auto tex = quadrants();
    const Image plain = drawTextured(tex);
    EXPECT_TRUE(colourNear(plain.pixel(2, 2), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(plain.pixel(13, 2), Color(0, 1, 0)));
    EXPECT_TRUE(colourNear(plain.pixel(2, 13), Color(0, 0, 1)));
    EXPECT_TRUE(colourNear(plain.pixel(13, 13), Color(1, 1, 1)));

    // Tiling 2: the four quadrants repeat in each quarter of the target.
    const Image tiled = drawTextured(tex, Vector2(2, 2));
    EXPECT_TRUE(colourNear(tiled.pixel(1, 1), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(tiled.pixel(9, 1), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(tiled.pixel(5, 1), Color(0, 1, 0)));

    // Offset half a texture to the right: the left of the target shows the texture's right half.
    const Image shifted = drawTextured(tex, Vector2(1), Vector2(0.5f, 0));
    EXPECT_TRUE(colourNear(shifted.pixel(2, 2), Color(0, 1, 0)));

    // Clamp stops the repeat: tiling 2 shows the top-right texel over the far three quarters.
    tex->setWrapMode(TextureWrapMode::Clamp);
    const Image clamped = drawTextured(tex, Vector2(2, 2));
    EXPECT_TRUE(colourNear(clamped.pixel(13, 13), Color(1, 1, 1)));
    EXPECT_TRUE(colourNear(clamped.pixel(13, 1), Color(0, 1, 0)));

    // New pixels replace the GPU copy.
    tex->setImage(Image(2, 2, Color(1, 0, 1)));
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(tex)), Color(1, 0, 1)));
}

TEST_F(TextureGpuTest, AMaterialWithoutATextureUsesTheShadersDefault) {
    // Unlit/Texture declares a white default: the quad shows the tint alone.
    Material m(Shader::find("Unlit/Texture"));
    m.setColor(Color(0.2f, 0.4f, 0.6f));
    RenderTexture target(4, 4, 0);
    detail::Renderer::bindTarget(&target);
    detail::Renderer::clear(Color(0, 0, 0, 1), false);
    detail::Renderer::beginView({});
    ASSERT_TRUE(detail::Renderer::bindMaterial(m));
    detail::Renderer::drawMesh(*primitives::quad(), 0, math::trs({}, math::identity(), Vector3(2, 2, 1)));
    EXPECT_TRUE(colourNear(gwtest::centre(Graphics::readPixels(&target)), Color(0.2f, 0.4f, 0.6f)));
}

TEST_F(TextureGpuTest, EachTextureKeepsItsOwnPixelsAsOthersGoAndComeAndOnTheNextDevice) {
    const auto solid = [](Color colour) {
        auto t = std::make_shared<Texture>(Image(2, 2, colour));
        t->setFilterMode(FilterMode::Point);
        return t;
    };
    auto red = solid(Color(1, 0, 0));
    const auto blue = solid(Color(0, 0, 1));
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(red)), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(blue)), Color(0, 0, 1)));
    // The next texture made may take the place the red one leaves.
    red.reset();
    const auto green = solid(Color(0, 1, 0));
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(green)), Color(0, 1, 0)));
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(blue)), Color(0, 0, 1)));

    // A new device has none of the old objects: each texture is sent again.
    Graphics::detach();
    Graphics::attach(*m_context);
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(blue)), Color(0, 0, 1)));
    EXPECT_TRUE(colourNear(gwtest::centre(drawTextured(green)), Color(0, 1, 0)));
}

} // namespace
