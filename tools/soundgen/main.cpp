// soundgen: writes the game's synthesised sounds as Ogg Vorbis files (what the game ships) or as 16-bit
// WAV files (the lossless reference the encoded clips are held to).
//
//   soundgen [--wav] OUTDIR [NAME...]   writes OUTDIR/NAME.ogg (NAME.wav) for each name, or for every clip
//                                       when none is given
//   soundgen --list                     prints every clip name, one a line
//
// The output depends on nothing but this program: the same build always writes the same bytes.
#include "tools/soundgen/Clips.h"
#include "tools/soundgen/Vorbis.h"
#include "tools/soundgen/Wav.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

const soundgen::ClipRecipe* find(std::string_view name) {
    for (const auto& recipe : soundgen::clipRecipes())
        if (name == recipe.name) return &recipe;
    return nullptr;
}

// Music is most of the download; effects are short and their attacks smear at low rates.
constexpr float kMusicQuality = 0.4f;
constexpr float kEffectQuality = 0.5f;

bool isMusic(std::string_view name) {
    return name.substr(0, 5) == "music";
}

} // namespace

int main(int argc, char** argv) {
    const bool wav = argc > 1 && std::string_view(argv[1]) == "--wav";
    if (wav) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundgen [--wav] OUTDIR [NAME...] | soundgen --list\n");
        return 2;
    }
    if (std::string_view(argv[1]) == "--list") {
        for (const auto& recipe : soundgen::clipRecipes())
            std::printf("%s\n", recipe.name);
        return 0;
    }

    std::vector<const soundgen::ClipRecipe*> wanted;
    for (int i = 2; i < argc; ++i) {
        const auto* recipe = find(argv[i]);
        if (!recipe) {
            std::fprintf(stderr, "soundgen: no clip named '%s' (see soundgen --list)\n", argv[i]);
            return 2;
        }
        wanted.push_back(recipe);
    }
    if (wanted.empty())
        for (const auto& recipe : soundgen::clipRecipes())
            wanted.push_back(&recipe);

    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "soundgen: cannot make %s: %s\n", dir.string().c_str(), error.message().c_str());
        return 1;
    }
    // Clips share nothing, so each is made and encoded on a thread of its own; the bytes do not depend
    // on it.
    std::vector<std::vector<std::uint8_t>> files(wanted.size());
    {
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            workers.emplace_back([&files, &wanted, wav, i] {
                const soundgen::Sound sound = wanted[i]->make();
                files[i] = wav ? soundgen::encodeWav(sound)
                               : soundgen::encodeVorbis(sound, isMusic(wanted[i]->name) ? kMusicQuality
                                                                                        : kEffectQuality);
            });
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const std::string path = (dir / (std::string(wanted[i]->name) + (wav ? ".wav" : ".ogg"))).string();
        if (!soundgen::writeFile(path, files[i])) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
