// Shaders: every file passes the offline GLSL ES validator and builds on the device; names map to files;
// the directives that describe a shader to the engine are read or rejected with the line.
#include "RenderTestContext.h"
#include "ScratchDir.h"

#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/Shader.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

using namespace engine;
namespace fs = std::filesystem;

// One shader's two stages. The fragment path is derived from the vertex path, so it may name a
// file that does not exist; callers check that.
struct ShaderFiles {
    std::string name; // shader name as materials use it
    fs::path vertex;
    fs::path fragment;
};

// Every .vert/.frag pair below the shipped shaders folder, with the name that maps to it.
std::vector<ShaderFiles> shippedShaders() {
    std::vector<ShaderFiles> out;
    const fs::path root = fs::path(gwtest::assetsFolder()) / "shaders";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The vertex file stands for the pair, which yields each shader once. A .frag with no
        // .vert beside it is not listed.
        if (entry.path().extension() != ".vert") continue;
        fs::path relative = fs::relative(entry.path(), root);
        relative.replace_extension();
        // The generic form uses forward slashes on each platform, as shader names do.
        // Particles/Alpha_Blended.vert under the root becomes "Particles/Alpha_Blended" here and
        // "Particles/Alpha Blended" after the loop, the reverse of Shader::pathFor.
        std::string name = relative.generic_string();
        for (char& c : name)
            c = c == '_' ? ' ' : c;
        fs::path fragment = entry.path();
        fragment.replace_extension(".frag");
        out.push_back({name, entry.path(), fragment});
    }
    return out;
}

// Runs a shell command and returns its standard output and error as one text. The status is what
// pclose reports, not a plain exit code, so callers only compare it with zero. A program the shell
// cannot find still gets a pipe and shows up as a nonzero status; -1 is set here only when the
// pipe itself cannot be opened.
std::string run(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return "cannot run " + command;
    }
    std::array<char, 512> buffer{};
    // Reads to the end before closing, so the command can finish writing. A line longer than 511
    // characters arrives in pieces that are joined again unchanged.
    while (fgets(buffer.data(), buffer.size(), pipe))
        output += buffer.data();
    status = pclose(pipe);
    return output;
}

TEST(ShaderFilesTest, EveryShippedShaderPassesTheOfflineValidatorWithBothStagesLinked) {
    const auto shaders = shippedShaders();
    // Without this an empty folder would let the loop below pass without checking anything.
    ASSERT_FALSE(shaders.empty());
    for (const ShaderFiles& s : shaders) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(fs::exists(s.fragment)) << s.fragment << " is missing";
        // As the files stand, and as the engine builds each kind of shadow.
        for (const char* define : {"", " -DGW_SHADOWS=0", " -DGW_SHADOWS=1", " -DGW_SHADOWS=2"}) {
            int status = 0;
            // Both stages go into one call because -l links them, which catches an output and
            // input that do not match between stages. The single quotes keep a path with spaces in
            // one piece.
            const std::string out = run(std::string(GW_GLSLANG_VALIDATOR) + define + " -l '" +
                                            s.vertex.string() + "' '" + s.fragment.string() + "'",
                                        status);
            EXPECT_EQ(status, 0) << define << "\n" << out;
        }
    }
}

TEST(ShaderFilesTest, TheValidatorCatchesABrokenShader) {
    // Guards the test above against a validator call that passes everything.
    const fs::path dir = testing_support::scratchPath("broken_shader");
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / "x.frag").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The only error is a three-component value assigned to a four-component output. The rest is
    // valid, so a nonzero status comes from the type check.
    std::fputs("#version 300 es\nprecision highp float;\nout vec4 c;\nvoid main() { c = vec3(1.0); }\n", f);
    // Closing flushes the buffered text to disk before the validator opens the file.
    std::fclose(f);
    int status = 0;
    run(std::string(GW_GLSLANG_VALIDATOR) + " '" + (dir / "x.frag").string() + "'", status);
    EXPECT_NE(status, 0);
    fs::remove_all(dir);
}

// The result has no extension, so one path serves both stages. Slashes stay as folders and spaces
// turn into underscores.
TEST(ShaderNameTest, NamesMapToFilesBySlashAndUnderscore) {
    EXPECT_EQ(Shader::pathFor("Standard"), "shaders/Standard");
    EXPECT_EQ(Shader::pathFor("Trelix/UV Remap"), "shaders/Trelix/UV_Remap");
    EXPECT_EQ(Shader::pathFor("Particles/Alpha Blended"), "shaders/Particles/Alpha_Blended");
}

class ShaderDeviceTest : public gwtest::RenderTest {};

TEST_F(ShaderDeviceTest, EveryShippedShaderBuildsOnTheDevice) {
    // Drops entries left by earlier tests, which would otherwise fail the empty-log check at the
    // end.
    Log::clear();
    for (const ShaderFiles& s : shippedShaders()) {
        SCOPED_TRACE(s.name);
        auto shader = Shader::find(s.name);
        ASSERT_NE(shader, nullptr);
        // Each kind of shadow is its own program where the shader asks for it.
        for (LightShadows kind : {LightShadows::None, LightShadows::Hard, LightShadows::Soft})
            EXPECT_NE(shader->program(kind), nullptr) << static_cast<int>(kind);
    }
    // Catches problems that were logged although a program was still returned. The message is
    // evaluated only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(Log::pending().empty()) << Log::pending().front().text;
}

TEST_F(ShaderDeviceTest, TheShadersTheGameNamesExistWithTheirProperties) {
    for (const char* name :
         {"Standard", "Trelix/UV Remap", "Unlit/Color", "Unlit/Texture", "Unlit/Transparent",
          "Skybox/Procedural", "UI/Default", "UI/Text", "Particles/Alpha Blended", "Particles/Additive"}) {
        EXPECT_NE(Shader::find(name), nullptr) << name;
    }
    auto portal = Shader::find("Trelix/UV Remap");
    ASSERT_NE(portal, nullptr);
    const std::pair<const char*, ShaderPropertyType> expected[] = {
        {"_MainTex", ShaderPropertyType::Texture},
        {"_EnableDistorsionPattern", ShaderPropertyType::Int},
        {"_DistorsionPattern", ShaderPropertyType::Texture},
        {"_DistorsionPatternColor", ShaderPropertyType::Color},
        {"_DistorsionPatternTiling", ShaderPropertyType::Int},
        {"_DistorsionPatternSpeedX", ShaderPropertyType::Float},
        {"_DistorsionPatternSpeedY", ShaderPropertyType::Float},
    };
    for (const auto& [name, type] : expected) {
        const int i = portal->findProperty(name);
        // findProperty signals an unknown name with a negative index. The assertion stops the test
        // before that index is cast to an unsigned type and used on the list.
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(portal->properties()[static_cast<std::size_t>(i)].type, type) << name;
    }
    auto standard = Shader::find("Standard");
    ASSERT_NE(standard, nullptr);
    EXPECT_GE(standard->findProperty("_Color"), 0);
    EXPECT_GE(standard->findProperty("_MainTex"), 0);
    EXPECT_EQ(standard->renderQueue(), 2000);
    EXPECT_EQ(Shader::find("Unlit/Transparent")->renderQueue(), 3000);
    EXPECT_EQ(Shader::find("Unlit/Transparent")->blendMode(), BlendMode::Transparent);
}

TEST(ShaderLibraryTest, FindKeepsOneInstanceAndReportsAMissingShaderOnce) {
    // Called for its effect alone, since this test has no fixture to bring up the context.
    gwtest::renderContext();
    // Comparing the two pointers checks for the same object, not merely for equal contents.
    EXPECT_EQ(Shader::find("Unlit/Color"), Shader::find("Unlit/Color"));
    Log::clear();
    EXPECT_EQ(Shader::find("No/Such Shader"), nullptr);
    // The repeated miss returns null again but adds no second entry, so the log holds one message
    // after two lookups.
    EXPECT_EQ(Shader::find("No/Such Shader"), nullptr);
    ASSERT_EQ(Log::pending().size(), 1u);
    EXPECT_THAT(Log::pending()[0].text, testing::HasSubstr("No/Such Shader"));
    EXPECT_THAT(Log::pending()[0].text, testing::HasSubstr("shaders/No/Such_Shader.vert"));
    // Removes the expected message so that it cannot fail a later test that wants an empty log.
    Log::clear();
}

TEST(ShaderDirectiveTest, PropertiesQueueAndStateAreRead) {
    const std::string vs =
        "#version 300 es\n"
        "//! property _Tint color 0.5 0.25 1 0.75\n"
        "//! property _Amount float 2.5\n"
        "//! property _Count int 3\n"
        "  //! property _Mask texture black\n"
        "//! property _Plain texture\n"
        "//! queue 2450\n//! blend additive\n//! cull off\n//! zwrite off\n//! ztest always\n"
        "//! shadows none\n"
        "void main() {}\n";
    // The second stage may repeat a property; it is declared once.
    const std::string fs = "#version 300 es\n//! property _Amount float 9\nvoid main() {}\n";
    // The fragment text gives _Amount the default 9, but the vertex stage is read first and its
    // 2.5 stands. The indented _Mask line shows that leading spaces before a directive are
    // accepted.
    ShaderResult r = Shader::fromSource("Test/Directives", vs, fs);
    ASSERT_TRUE(r.ok()) << r.error;
    // The reference points into the shader held by r, so r has to stay alive while s is used.
    const Shader& s = *r.shader;
    // Six property lines across both stages give five entries because _Amount is merged. The
    // assertion also protects the fixed indices below, which follow the order of declaration.
    ASSERT_EQ(s.properties().size(), 5u);
    EXPECT_EQ(s.properties()[0].name, "_Tint");
    EXPECT_EQ(s.properties()[0].defaultValue, Vector4(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(s.properties()[1].defaultValue.x, 2.5f);
    EXPECT_EQ(s.properties()[2].type, ShaderPropertyType::Int);
    EXPECT_EQ(s.properties()[3].defaultTexture, "black");
    // _Plain names no default texture, so it falls back to "white".
    EXPECT_EQ(s.properties()[4].defaultTexture, "white");
    EXPECT_EQ(s.renderQueue(), 2450);
    EXPECT_EQ(s.blendMode(), BlendMode::Additive);
    EXPECT_EQ(s.cullMode(), CullMode::Off);
    EXPECT_FALSE(s.depthWrite());
    EXPECT_TRUE(s.depthTestAlways());
    EXPECT_FALSE(s.castsShadows());
}

// Each case is a single bad line in an otherwise empty shader, so the error can come from nothing
// else. An unknown property type gets the same message as a missing name and type.
TEST(ShaderDirectiveTest, BadDirectivesAreRejectedWithTheirLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"//! property _X colour", "expected 'property NAME TYPE'"},
        {"//! property", "expected 'property NAME TYPE'"},
        {"//! property _T texture pink", "texture default"},
        {"//! queue soon", "expected 'queue NUMBER'"},
        {"//! blend sometimes", "unknown blend"},
        {"//! cull sideways", "unknown cull"},
        {"//! zwrite maybe", "zwrite is on or off"},
        {"//! lighting on", "unknown directive 'lighting'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ShaderResult r =
            Shader::fromSource("Test/Bad", std::string("#version 300 es\n\n") + c.line + "\n", "");
        EXPECT_FALSE(r.ok());
        EXPECT_THAT(r.error, testing::HasSubstr("Shader 'Test/Bad': line 3: "));
        EXPECT_THAT(r.error, testing::HasSubstr(c.message));
    }
}

} // namespace
