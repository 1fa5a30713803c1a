#pragma once
#include "tools/soundgen/Dsp.h"

#include <span>

namespace soundgen {

/// One generated file: its name (the file is NAME.ogg, or NAME.wav with --wav) and how to make it.
struct ClipRecipe {
    const char* name;
    Sound (*make)();
};

/// Every clip the game uses, in a fixed order.
std::span<const ClipRecipe> clipRecipes();

} // namespace soundgen
