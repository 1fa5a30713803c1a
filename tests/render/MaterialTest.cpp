// Materials: values start at the shader's defaults, typed access, copies, shader changes, queues and blend
// modes, material files, and values reaching the GPU.
#include "RenderTestContext.h"
#include "RenderTestUtil.h"
#include "ScratchDir.h"

#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Renderer.h"
#include "engine/scene/AssetStore.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Checks material values in three ways: on Material objects built in memory, on materials read
// from JSON through an AssetStore, and on pixels drawn with them. SetUp() has to run first,
// because the cases look shaders up by name and the shared context call is what points Shader at
// the assets folder. The file cases add a scratch folder that serves as the store's root and is
// removed afterwards. The GPU case uses the drawing fixture instead and judges by the colour read
// back.
class MaterialTest : public testing::Test {
protected:
    void SetUp() override {
        // Called for its effects: the first call in the process makes the context, attaches it and
        // sets the shader folder. The folder is set even when no context can be made, so the
        // result is not looked at.
        gwtest::renderContext();
        registerRenderTypes();
    }
};

TEST_F(MaterialTest, NewMaterialsHoldTheShadersDefaultsAndTypedValues) {
    Material m(Shader::find("Trelix/UV Remap"), "Portal");
    EXPECT_EQ(m.name(), "Portal");
    EXPECT_EQ(m.getInt("_DistorsionPatternTiling"), 1);
    EXPECT_EQ(m.getColor("_DistorsionPatternColor"), Color(1, 1, 1, 1));
    EXPECT_EQ(m.getTexture("_MainTex"), nullptr);
    EXPECT_TRUE(m.hasProperty("_EnableDistorsionPattern"));
    // _Color is not among this shader's properties, which is what makes the setColor() further
    // down a test of storing an undeclared value.
    EXPECT_FALSE(m.hasProperty("_Color"));

    m.setInt("_EnableDistorsionPattern", 1);
    m.setFloat("_DistorsionPatternSpeedX", -0.01f);
    m.setTextureScale("_DistorsionPattern", {3, 4});
    // Scale and offset are read back after both are set, so a setter that reset the other one
    // would show.
    m.setTextureOffset("_DistorsionPattern", {0.5f, 0.25f});
    EXPECT_EQ(m.getInt("_EnableDistorsionPattern"), 1);
    EXPECT_FLOAT_EQ(m.getFloat("_DistorsionPatternSpeedX"), -0.01f);
    EXPECT_EQ(m.getTextureScale("_DistorsionPattern"), Vector2(3, 4));
    EXPECT_EQ(m.getTextureOffset("_DistorsionPattern"), Vector2(0.5f, 0.25f));

    // Properties the shader lacks still hold what was set (animators may set them on any material).
    m.setColor(Color(0.5f, 0, 0));
    EXPECT_EQ(m.color(), Color(0.5f, 0, 0));
    // A name neither declared nor set reads as zero instead of failing.
    EXPECT_EQ(m.getFloat("_Missing"), 0.0f);
    EXPECT_EQ(m.mainTextureScale(), Vector2(1, 1));
}

TEST_F(MaterialTest, CopiesAreIndependentAndShaderChangesKeepMatchingValues) {
    auto texture = std::make_shared<Texture>(Image(2, 2, Color(1, 0, 0)));
    Material original(Shader::find("Unlit/Texture"), "Walls");
    original.setColor(Color(0, 1, 0));
    original.setMainTexture(texture);
    original.setRenderQueue(2100);
    Material copy(original);
    // Editing the copy after it is made is what would expose shared storage in the original. The
    // texture is the exception: both materials point at the same object.
    copy.setColor(Color(0, 0, 1));
    copy.setMainTextureOffset({0.5f, 0});
    EXPECT_EQ(original.color(), Color(0, 1, 0));
    EXPECT_EQ(original.mainTextureOffset(), Vector2(0, 0));
    EXPECT_EQ(copy.mainTexture(), texture);
    EXPECT_EQ(copy.renderQueue(), 2100);
    EXPECT_EQ(copy.name(), "Walls");

    // Standard also has _Color and _MainTex: both carry over; its own extras start at their defaults.
    copy.setShader(Shader::find("Standard"));
    EXPECT_EQ(copy.color(), Color(0, 0, 1));
    EXPECT_EQ(copy.mainTexture(), texture);
    EXPECT_EQ(copy.mainTextureOffset(), Vector2(0.5f, 0));
    EXPECT_FLOAT_EQ(copy.getFloat("_Glossiness"), 0.2f);
}

// Three levels decide the queue: a number set by hand, then the blend mode, then the shader.
// Standard starts at 2000, turning transparent gives 3000, and 3002 set by hand overrides that.
TEST_F(MaterialTest, QueueAndBlendFollowTheShaderUntilSet) {
    Material m(Shader::find("Standard"));
    EXPECT_EQ(m.renderQueue(), 2000);
    EXPECT_EQ(m.blendMode(), BlendMode::Opaque);
    m.setBlendMode(BlendMode::Transparent);
    EXPECT_EQ(m.renderQueue(), 3000); // a blended Standard material draws with the transparent ones
    m.setRenderQueue(3002);
    EXPECT_EQ(m.renderQueue(), 3002);
    // -1 takes the manual queue away. The blend mode set earlier still holds, so the result is
    // 3000 and not the shader's 2000.
    m.setRenderQueue(-1);
    EXPECT_EQ(m.renderQueue(), 3000);
    Material ui(Shader::find("UI/Default"));
    EXPECT_EQ(ui.blendMode(), BlendMode::Transparent);
    EXPECT_EQ(ui.renderQueue(), 3000);
}

class MaterialFileTest : public MaterialTest {
protected:
    void SetUp() override {
        // GoogleTest calls just this override, so the base SetUp() must be called here or shader
        // lookups would have no folder set.
        MaterialTest::SetUp();
        // One folder per test: ctest runs the cases of this suite side by side.
        m_root = testing_support::scratchPath("material_assets");
        fs::create_directories(m_root / "materials");
        fs::create_directories(m_root / "textures");
        // A fatal failure in SetUp() keeps the test body from running without its texture. The
        // width of 4 is checked again once a material has loaded the file.
        ASSERT_TRUE(writePng((m_root / "textures/tiles.png").string(), Image(4, 4, Color(0, 1, 0))));
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Parses the text and builds a material from it, with texture paths resolved under m_root. The
    // last argument is just the name that errors begin with; no such file is written. The store is
    // gone on return, so the material has to keep its texture alive itself.
    MaterialResult read(const std::string& json) {
        AssetStore store(m_root);
        return Material::fromJson(nlohmann::json::parse(json), store, "assets/materials/X.json");
    }
    fs::path m_root;
};

TEST_F(MaterialFileTest, AMaterialFileSetsEveryKindOfValue) {
    MaterialResult r = read(R"({"name": "WallsPlaceable", "shader": "Standard", "color": [0.5, 0.6, 0.7],
        "textures": {"_MainTex": {"path": "textures/tiles.png", "tiling": [4, 2], "offset": [0.5, 0]}},
        "floats": {"_Glossiness": 0.8}, "ints": {"_Extra": 3}, "colors": {"_EmissionColor": [0.1, 0, 0, 1]},
        "vectors": {"_Wind": [1, 2, 3, 4]}, "queue": 2450, "blend": "transparent"})");
    ASSERT_TRUE(r.ok()) << r.error;
    const Material& m = *r.material;
    EXPECT_EQ(m.name(), "WallsPlaceable");
    EXPECT_EQ(m.shader()->name(), "Standard");
    // The file gives three numbers; the missing alpha becomes 1.
    EXPECT_EQ(m.color(), Color(0.5f, 0.6f, 0.7f, 1));
    ASSERT_NE(m.mainTexture(), nullptr);
    EXPECT_EQ(m.mainTexture()->width(), 4);
    EXPECT_EQ(m.mainTextureScale(), Vector2(4, 2));
    EXPECT_EQ(m.mainTextureOffset(), Vector2(0.5f, 0));
    EXPECT_FLOAT_EQ(m.getFloat("_Glossiness"), 0.8f);
    EXPECT_EQ(m.getInt("_Extra"), 3);
    EXPECT_EQ(m.getColor("_EmissionColor"), Color(0.1f, 0, 0, 1));
    EXPECT_EQ(m.getVector("_Wind"), Vector4(1, 2, 3, 4));
    // The file's own queue wins over the 3000 that its transparent blend would otherwise bring.
    EXPECT_EQ(m.renderQueue(), 2450);
    EXPECT_EQ(m.blendMode(), BlendMode::Transparent);

    // A texture may also be a bare path or a built-in name.
    MaterialResult shortForm =
        read(R"({"shader": "Unlit/Texture", "textures": {"_MainTex": "builtin:checker"}})");
    ASSERT_TRUE(shortForm.ok()) << shortForm.error;
    EXPECT_EQ(shortForm.material->mainTexture()->name(), "Checker");
}

TEST_F(MaterialFileTest, MistakesNameTheFileAndTheField) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"color": [1, 1, 1]})", "shader: expected a shader name"},
        {R"({"shader": "Nope"})", "shader: no shader named 'Nope'"},
        {R"({"shader": "Standard", "colour": [1, 1, 1]})", "unknown field 'colour'"},
        {R"({"shader": "Standard", "color": [1, 1]})", "color: expected an array of 4 numbers"},
        {R"({"shader": "Standard", "queue": "late"})", "queue: expected an integer"},
        {R"({"shader": "Standard", "blend": "glass"})", "blend: expected opaque, transparent"},
        {R"({"shader": "Standard", "floats": {"_Glossiness": "high"}})",
         "floats._Glossiness: expected a number"},
        {R"({"shader": "Standard", "textures": {"_MainTex": {"path": "textures/none.png"}}})",
         "textures._MainTex.path: asset 'textures/none.png'"},
        {R"({"shader": "Standard", "textures": {"_MainTex": {"tiles": [1, 1]}}})",
         "textures._MainTex: unknown field 'tiles'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        MaterialResult r = read(c.json);
        EXPECT_FALSE(r.ok());
        // The prefix is the name read() passes in. The rest is matched as a substring, so the
        // table may hold just the start of a longer message.
        EXPECT_THAT(r.error, testing::StartsWith("assets/materials/X.json: "));
        EXPECT_THAT(r.error, testing::HasSubstr(c.message));
    }
}

TEST_F(MaterialFileTest, TheAssetStoreLoadsMaterialFilesOnceNamedAfterTheFile) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store reads it.
    std::ofstream(m_root / "materials/Floor.json") << R"({"shader": "Unlit/Color", "color": [1, 0, 0, 1]})";
    AssetStore store(m_root);
    std::string error;
    auto a = store.load<Material>("materials/Floor.json", &error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(a, store.load<Material>("materials/Floor.json"));
    // The JSON has no "name", so the file name without its extension is used.
    EXPECT_EQ(a->name(), "Floor");
    EXPECT_EQ(a->path(), "materials/Floor.json");
    EXPECT_EQ(store.load<Mesh>("builtin:sphere")->name(), "Sphere");
    EXPECT_EQ(store.load<Mesh>("builtin:teapot", &error), nullptr);
    EXPECT_THAT(error, testing::HasSubstr("builtin:teapot"));
}

TEST_F(MaterialFileTest, ShippedMaterialsLoad) {
    AssetStore store(gwtest::assetsFolder());
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(gwtest::assetsFolder()) / "materials")) {
        if (entry.path().extension() != ".json") continue;
        std::string error;
        // Not fatal, so one run reports each file that fails to load, with its error.
        EXPECT_NE(store.load<Material>("materials/" + entry.path().filename().string(), &error), nullptr)
            << error;
        ++count;
    }
    // Without this, a folder holding no material files would pass.
    EXPECT_GT(count, 0);
}

class MaterialGpuTest : public gwtest::RenderTest {};

TEST_F(MaterialGpuTest, IntAndColourValuesReachTheShader) {
    // The portal shader with the overlay off shows only its view texture; on, the pattern tints it.
    auto view = std::make_shared<RenderTexture>(8, 8, 0);
    detail::Renderer::bindTarget(view.get());
    detail::Renderer::clear(Color(0, 0, 1, 1), false);

    Material m(Shader::find("Trelix/UV Remap"));
    // The view was filled while bound as the target. draw() binds another one before sampling it,
    // since OpenGL leaves reading from the texture being drawn into undefined.
    m.setTexture("_MainTex", view);
    m.setColor("_DistorsionPatternColor", Color(1, 0, 0, 1));
    RenderTexture target(8, 8, 0);
    auto draw = [&] {
        detail::Renderer::bindTarget(&target);
        detail::Renderer::clear(Color(0, 0, 0, 1), false);
        detail::ViewUniforms v;
        v.targetWidth = v.targetHeight = 8;
        detail::Renderer::beginView(v);
        EXPECT_TRUE(detail::Renderer::bindMaterial(m));
        // The quad is one unit wide, so a scale of 2 stretches it over -1 to 1, the whole target.
        detail::Renderer::drawMesh(*primitives::quad(), 0, math::trs({}, math::identity(), Vector3(2, 2, 1)));
        return gwtest::centre(Graphics::readPixels(&target));
    };
    EXPECT_TRUE(gwtest::colourNear(draw(), Color(0, 0, 1)));
    m.setInt("_EnableDistorsionPattern", 1);
    // Halfway between the view's blue and the pattern's red. The red was already set for the first
    // draw and did not show there, so the integer is what switches it on.
    EXPECT_TRUE(gwtest::colourNear(draw(), Color(0.5f, 0, 0.5f)));
}

} // namespace
