// modelgen: builds the game's models from the descriptions in Models.cpp and writes them as glTF binaries.
//
//   modelgen OUTDIR [NAME...]   writes OUTDIR/NAME.glb for each name, or for every model when none is given
//   modelgen --list             prints every model name and its triangle count, one a line
//
// The output depends on nothing but this program: the same build always writes the same bytes.
#include "tools/modelgen/GlbWriter.h"
#include "tools/modelgen/Models.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: modelgen OUTDIR [NAME...] | modelgen --list\n");
        return 2;
    }
    const auto& recipes = modelgen::modelRecipes();
    if (std::string_view(argv[1]) == "--list") {
        for (const auto& recipe : recipes)
            std::printf("%s %zu\n", recipe.name, recipe.build().triangleCount());
        return 0;
    }
    std::vector<const modelgen::ModelRecipe*> wanted;
    for (int i = 2; i < argc; ++i) {
        const modelgen::ModelRecipe* found = nullptr;
        for (const auto& recipe : recipes)
            if (std::string_view(argv[i]) == recipe.name) found = &recipe;
        if (!found) {
            std::fprintf(stderr, "modelgen: no model named '%s' (see modelgen --list)\n", argv[i]);
            return 2;
        }
        wanted.push_back(found);
    }
    if (wanted.empty())
        for (const auto& recipe : recipes)
            wanted.push_back(&recipe);

    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "modelgen: cannot make %s: %s\n", dir.string().c_str(), error.message().c_str());
        return 1;
    }
    for (const auto* recipe : wanted) {
        const std::string path = (dir / (std::string(recipe->name) + ".glb")).string();
        std::string why;
        if (!modelgen::writeGlb(recipe->build(), recipe->name, path, why)) {
            std::fprintf(stderr, "modelgen: %s\n", why.c_str());
            return 1;
        }
    }
    return 0;
}
