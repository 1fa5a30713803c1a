// texgen: paints the level textures as PNG files.
//
//   texgen OUTDIR [NAME...]   writes OUTDIR/NAME.png for each name, or for every texture when none is given
//   texgen --list             prints every texture name, one a line
//
// The output depends on nothing but this program: the same build always writes the same bytes.
#include "tools/texgen/Png.h"
#include "tools/texgen/Textures.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: texgen OUTDIR [NAME...] | texgen --list\n");
        return 2;
    }
    const auto& recipes = texgen::textureRecipes();
    if (std::string_view(argv[1]) == "--list") {
        for (const auto& recipe : recipes)
            std::printf("%s\n", recipe.name);
        return 0;
    }
    std::vector<const texgen::TextureRecipe*> wanted;
    for (int i = 2; i < argc; ++i) {
        const texgen::TextureRecipe* found = nullptr;
        for (const auto& recipe : recipes)
            if (std::string_view(argv[i]) == recipe.name) found = &recipe;
        if (!found) {
            std::fprintf(stderr, "texgen: no texture named '%s' (see texgen --list)\n", argv[i]);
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
        std::fprintf(stderr, "texgen: cannot make %s: %s\n", dir.string().c_str(), error.message().c_str());
        return 1;
    }
    for (const auto* recipe : wanted) {
        const std::string path = (dir / (std::string(recipe->name) + ".png")).string();
        if (!texgen::writePng(path, recipe->paint())) {
            std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
