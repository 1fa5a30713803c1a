// Meshes from glTF files: the generator's binaries and a hand-written text file load with their
// sub-meshes, poses and faces the right way round; two materials draw where their triangles are; broken
// files are refused with an error that names them.
#include "SceneRenderTest.h"
#include "ScratchDir.h"

#include "engine/core/Log.h"
#include "engine/render/ModelFile.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Loads glTF models and checks first the mesh data, then what is drawn from it. The plain tests
// call loadModelFile() on a text fixture, on the generator's binaries and on broken files written
// to a scratch folder. The fixture tests render a mesh through a hand-made object or through a
// scene text, where SceneBuilder takes its steps in the order begin, buildNext, finish. Both
// routes report a failure as an error text, which the tests search for names.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path fixture(const std::string& name) {
    return fs::path(GW_TEST_DATA_DIR) / name;
}

/// Every triangle faces the way its corners' normals point (front faces clockwise, as the engine draws).
int facesTurnedOver(const Mesh& mesh) {
    // Counts the triangles that break this rule over all sub-meshes, so 0 means that they all
    // agree. The mesh needs one normal for each vertex, as the same index reads both lists.
    int wrong = 0;
    const auto& p = mesh.vertices();
    const auto& n = mesh.normals();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& t = mesh.triangles(s);
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            // With x right, y up and z away from the viewer, this product points to the side from
            // which the corners run clockwise: (0,0,0), (0,1,0), (1,0,0) give (0,0,-1), towards a
            // camera looking along +z.
            const Vector3 face = glm::cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]);
            // Only the sign matters, so the three normals are summed without being averaged. Zero
            // counts as wrong too, which also reports a triangle without area.
            if (glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0.0f) ++wrong;
        }
    }
    return wrong;
}

TEST(ModelFileTest, AHandWrittenGltfLoadsInItsNodesPoseWithASubMeshPerMaterial) {
    std::string error;
    auto mesh = loadModelFile(fixture("TwoMaterials.gltf"), GW_TEST_DATA_DIR, error);
    ASSERT_NE(mesh, nullptr) << error;
    EXPECT_EQ(mesh->name(), "TwoMaterials");
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->triangleCount(0), 2);
    EXPECT_EQ(mesh->triangleCount(1), 2);
    EXPECT_EQ(mesh->vertices().size(), 16u); // each primitive brings its own copy of the shared accessor
    // The holder node lifts it by 0.25; glTF's +x is the engine's -x, so material 0's panel is on the left.
    EXPECT_NEAR(mesh->bounds().center.y, 0.25f, 1e-5f);
    EXPECT_NEAR(mesh->bounds().extents.x, 1.0f, 1e-5f);
    // Indices of a sub-mesh refer to the vertex list of the whole mesh, so they are used without
    // an offset, for the second sub-mesh as well.
    for (std::uint32_t i : mesh->triangles(0))
        EXPECT_LE(mesh->vertices()[i].x, 1e-6f);
    for (std::uint32_t i : mesh->triangles(1))
        EXPECT_GE(mesh->vertices()[i].x, -1e-6f);
    for (const Vector3& n : mesh->normals())
        EXPECT_NEAR(n.z, -1.0f, 1e-6f); // facing a camera looking +z
    EXPECT_EQ(facesTurnedOver(*mesh), 0);
    for (const Color& c : mesh->colors())
        EXPECT_EQ(c, Color(1, 1, 1, 1)); // no colours: white
}

TEST(ModelFileTest, TheGeneratorsBinariesLoadWithUnitNormalsOutwardFacesAndTheirAmbientOcclusion) {
    const fs::path models = fs::path(GW_BUILD_ASSET_DIR) / "models";
    for (const char* name : {"Gun0", "Cube", "DoorFrame", "SwitchBase", "ExitGate", "MenuPortalRim"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto mesh = loadModelFile(models / (std::string(name) + ".glb"), GW_BUILD_ASSET_DIR, error);
        ASSERT_NE(mesh, nullptr) << error;
        EXPECT_GT(mesh->triangleCount(), 100);
        EXPECT_LT(mesh->triangleCount(), 2000); // drawn by software on the test machines
        // This has to hold before facesTurnedOver() runs, since that reads normals by vertex
        // index. It is an ASSERT so that a mismatch stops the test here.
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
        for (const Vector3& n : mesh->normals())
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-3f);
        EXPECT_EQ(facesTurnedOver(*mesh), 0);
    }
    std::string error;
    auto cube = loadModelFile(models / "Cube.glb", GW_BUILD_ASSET_DIR, error);
    ASSERT_NE(cube, nullptr) << error;
    // One unit wide (the template scales it), its shell, panels and core as three material slots.
    EXPECT_EQ(cube->subMeshCount(), 3);
    // Extents are half sizes: 0.525 stands for 1.05 across, and the tolerance lets the width run
    // from 1.03 to 1.07.
    EXPECT_NEAR(cube->bounds().extents.x, 0.525f, 0.01f);
    // The ambient occlusion arrives as vertex colours. If it were lost and the colours fell back
    // to white, as in the hand-written file, this would stay at 1 and the check below would fail.
    float darkest = 1.0f;
    for (const Color& c : cube->colors())
        darkest = std::min(darkest, c.r);
    EXPECT_LT(darkest, 0.9f); // the panels' edges are shut in by the shell
}

TEST(ModelFileTest, BrokenFilesAreRefusedWithAnErrorNamingTheFile) {
    const fs::path dir = testing_support::scratchPath("models");
    fs::create_directories(dir / "models");
    const nlohmann::json good = nlohmann::json::parse(readBytes(fixture("TwoMaterials.gltf")));
    const std::string glb = readBytes(fs::path(GW_BUILD_ASSET_DIR) / "models" / "Gun0.glb");
    // This file really exists, so the OutsideBuffer case is not refused merely because nothing is
    // there. Seen from models/nested, "../../outside.bin" leads here, one level above the dir /
    // "models" passed as the asset root.
    std::ofstream(dir / "outside.bin", std::ios::binary) << std::string(216, '\0');

    struct Case {
        const char* file;
        std::function<std::string()> content;
        // Text the error must contain. An empty one matches any error, so those cases check only
        // the file name at its start.
        const char* message;
    };
    auto edited = [&](std::function<void(nlohmann::json&)> edit) {
        // Captured by value because edit is a parameter of the outer lambda and is gone by the
        // time the loop calls content(). Each call also edits its own copy of the good document,
        // so no fault carries over to another case.
        return [=] {
            nlohmann::json j = good;
            edit(j);
            return j.dump();
        };
    };
    const Case cases[] = {
        {"Truncated.glb", [&] { return glb.substr(0, glb.size() / 2); }, ""},
        {"Header.glb", [&] { return glb.substr(0, 10); }, ""},
        {"NotJson.gltf", [] { return std::string("{ \"asset\": "); }, ""},
        {"ScalarPosition.gltf",
         edited([](auto& j) { j["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 2; }),
         "POSITION (accessor 2) is SCALAR"},
        {"NoSuchAccessor.gltf",
         edited([](auto& j) { j["meshes"][0]["primitives"][1]["attributes"]["NORMAL"] = 9; }), "accessor 9"},
        {"PastTheBuffer.gltf", edited([](auto& j) { j["accessors"][0]["count"] = 80; }), "past the end"},
        {"IndexPastVertices.gltf", edited([](auto& j) {
             j["accessors"][3]["count"] = 6;
             j["accessors"][1]["count"] = 8;
             // Accessors 0 and 1 end up with the same four entries, so the file is refused for an
             // index that reaches past the last vertex and not for lists of unequal length.
             j["accessors"][0]["count"] = 4;
             j["accessors"][1]["count"] = 4;
         }),
         "index"},
        {"MissingBuffer.gltf", edited([](auto& j) { j["buffers"][0]["uri"] = "Panels.bin"; }), "Panels.bin"},
        {"OutsideBuffer.gltf", edited([](auto& j) { j["buffers"][0]["uri"] = "../../outside.bin"; }),
         "outside.bin"},
        {"Lines.gltf", edited([](auto& j) { j["meshes"][0]["primitives"][0]["mode"] = 1; }),
         "not a triangle list"},
        {"NoMaterial.gltf", edited([](auto& j) { j["meshes"][0]["primitives"][0]["material"] = 5; }),
         "material 5"},
        {"Empty.gltf", [] { return std::string(R"({"asset": {"version": "2.0"}})"); }, "no triangles"},
        {"Cube.obj", [] { return std::string("v 0 0 0\n"); }, "not a glTF file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The extra folder gives the relative buffer path two levels to climb, and shows that the
        // error starts with the bare file name, not with "nested/".
        const fs::path file = dir / "models" / "nested" / c.file;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(file, std::ios::binary) << c.content();
        std::string error;
        EXPECT_EQ(loadModelFile(file, dir / "models", error), nullptr);
        EXPECT_THAT(error, testing::StartsWith(std::string(c.file) + ": "));
        EXPECT_THAT(error, testing::HasSubstr(c.message));
    }
    // The same accessor table, whole, loads: the cases above fail for their one fault.
    std::ofstream(dir / "models" / "Good.gltf") << good.dump();
    std::string error;
    EXPECT_NE(loadModelFile(dir / "models" / "Good.gltf", dir / "models", error), nullptr) << error;
}

class ModelRenderTest : public gwtest::SceneRenderTest {};

TEST_F(ModelRenderTest, EachMaterialDrawsTheTrianglesOfItsSubMesh) {
    std::string error;
    auto mesh = loadModelFile(fixture("TwoMaterials.gltf"), GW_TEST_DATA_DIR, error);
    ASSERT_NE(mesh, nullptr) << error;
    Camera& cam = camera("Main Camera", {0, 0.25f, -2.5f});
    GameObject& panels = scene().createObject("Panels");
    panels.addComponent<MeshFilter>()->mesh = mesh;
    // Materials go to sub-meshes by position: the first, red, to the panel left of x = 0, and the
    // second, green, to the one on the right.
    panels.addComponent<MeshRenderer>()->materials = {unlit(Color(1, 0, 0, 1)), unlit(Color(0, 1, 0, 1))};
    const Image image = frame();
    // Turns a world point into the pixel that shows it, so the checks do not depend on the image
    // size. The camera must stay as it was when frame() ran, or the points no longer match the
    // image.
    auto at = [&](Vector3 p) {
        const Vector3 s = cam.worldToScreenPoint(p);
        return image.pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    EXPECT_TRUE(gwtest::colourNear(at({-0.5f, 0.25f, 0}), Color(1, 0, 0, 1)));
    EXPECT_TRUE(gwtest::colourNear(at({0.5f, 0.25f, 0}), Color(0, 1, 0, 1)));
    EXPECT_TRUE(gwtest::colourNear(at({0, 0.95f, 0}), Color(0, 0, 0, 1))); // above the panels: cleared
}

TEST_F(ModelRenderTest, SceneFilesNameModelsBesideBuiltinsAndBadOnesNameTheSceneObjectAndFile) {
    const std::string text = R"({ "objects": [
        { "name": "Crate", "position": [0, 0, 4], "components": [
            { "type": "MeshFilter", "mesh": "models/Cube.glb" },
            { "type": "MeshRenderer", "materials": ["materials/Default.json"] } ] } ] })";
    SceneBuilder builder(AssetStore::main(), "assets/scenes/ModelTest.json", "ModelTest");
    ASSERT_TRUE(builder.begin(text)) << builder.error();
    ASSERT_TRUE(builder.buildNext(100)) << builder.error();
    auto built = builder.finish();
    ASSERT_NE(built, nullptr) << builder.error();
    // Ownership of the scene moves to the manager and leaves built empty, so from here on the
    // scene is reached through the returned reference.
    Scene& s = SceneManager::instance().setActiveScene(std::move(built));
    auto* filter = s.find("Crate")->getComponent<MeshFilter>();
    ASSERT_NE(filter->mesh, nullptr);
    EXPECT_EQ(filter->mesh->path(), "models/Cube.glb");
    EXPECT_EQ(filter->mesh, AssetStore::main().load<Mesh>("models/Cube.glb")); // loaded once, shared

    const std::string broken = R"({ "objects": [ { "name": "Crate", "components": [
        { "type": "MeshFilter", "mesh": "models/NoSuchModel.glb" } ] } ] })";
    SceneBuilder bad(AssetStore::main(), "assets/scenes/Broken.json", "Broken");
    // The chain stops at the first step that fails. The test leaves open which step refuses the
    // model, as long as one does and the builder holds the error.
    const bool ok = bad.begin(broken) && bad.buildNext(100) && bad.finish() != nullptr;
    EXPECT_FALSE(ok);
    EXPECT_THAT(bad.error(), testing::HasSubstr("assets/scenes/Broken.json"));
    EXPECT_THAT(bad.error(), testing::HasSubstr("Crate"));
    EXPECT_THAT(bad.error(), testing::HasSubstr("NoSuchModel.glb"));
}

} // namespace

namespace {

TEST_F(ModelRenderTest, AMeshToLoadWhenShownIsReadWhenItsObjectFirstShowsAndABadOneIsLoggedOnce) {
    const std::string text = R"({ "objects": [
        { "name": "Spare", "active": false, "position": [0, 0, 4], "components": [
            { "type": "MeshFilter", "meshWhenShown": "models/Cube.glb" },
            { "type": "MeshRenderer", "materials": ["materials/Default.json"] } ] },
        { "name": "Typo", "active": false, "components": [
            { "type": "MeshFilter", "meshWhenShown": "models/NoSuchModel.glb" } ] } ] })";
    // Drops what earlier tests have loaded, so that Cube.glb has to be read in this test and does
    // not come ready from the store.
    AssetStore::main().clear();
    SceneBuilder builder(AssetStore::main(), "assets/scenes/Spare.json", "Spare");
    ASSERT_TRUE(builder.begin(text)) << builder.error();
    ASSERT_TRUE(builder.buildNext(100)) << builder.error();
    auto built = builder.finish();
    ASSERT_NE(built, nullptr) << builder.error();
    SceneManager::instance().setActiveScene(std::move(built));
    camera("Main Camera", {0, 0, 0});
    GameObject& spare = *scene().findByPath("Spare");
    auto* filter = spare.getComponent<MeshFilter>();
    // The pointer is kept across setActive() below, so the same component is seen first without
    // its mesh and then with it.
    EXPECT_EQ(filter->mesh, nullptr) << "read with the scene although hidden";
    // With Spare still hidden, this image is the baseline for the pixel count below.
    const Image before = frame();

    // Lines logged while the scene was built would otherwise mix with those that showing the
    // objects may cause.
    Log::clear();
    spare.setActive(true);
    // No frame runs in between, so the mesh has to be read within setActive() itself, not at the
    // next draw.
    ASSERT_NE(filter->mesh, nullptr) << "not read when shown";
    EXPECT_EQ(filter->mesh, AssetStore::main().load<Mesh>("models/Cube.glb"));
    const Image after = frame();
    int changed = 0;
    // A pixel counts once if its red or green differs at all. More than 100 of them are needed, so
    // a few stray pixels do not pass for a drawn crate.
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            changed +=
                after.pixel(x, y).r != before.pixel(x, y).r || after.pixel(x, y).g != before.pixel(x, y).g;
    EXPECT_GT(changed, 100) << "the mesh read when shown is not drawn";
    // The good model logs nothing, so the one line expected at the end can come only from Typo.
    EXPECT_TRUE(Log::drain().empty());

    GameObject& typo = *scene().findByPath("Typo");
    // The object is shown twice with a frame each time. If the failed load were reported at each
    // showing there would be two lines, so the single line below proves that it is not.
    for (int shown = 0; shown < 2; ++shown) {
        typo.setActive(true);
        runFrames(1);
        typo.setActive(false);
    }
    const std::vector<LogLine> lines = Log::drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_THAT(lines[0].text, testing::HasSubstr("Typo"));
    EXPECT_THAT(lines[0].text, testing::HasSubstr("models/NoSuchModel.glb"));
    // A failed load leaves the mesh null, and the object can still be shown, run for a frame and
    // hidden in that state.
    EXPECT_EQ(typo.getComponent<MeshFilter>()->mesh, nullptr);
}

} // namespace
