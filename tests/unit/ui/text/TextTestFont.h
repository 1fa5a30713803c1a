#pragma once
#include "engine/ui/text/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace engine::test {

/// Path of the font the game ships, in the build's assets.
inline std::string shippedFontPath() {
    const char* assets = std::getenv("GW_ASSETS");
    return std::string(assets ? assets : "assets") + "/fonts/DejaVuSans.ttf";
}

/// The shipped font, loaded once for the whole test executable; null (with a test failure) if it is missing.
inline std::shared_ptr<Font> shippedFont() {
    static const FontLoadResult result = Font::load(shippedFontPath());
    EXPECT_TRUE(result.ok()) << result.error;
    return result.font;
}

} // namespace engine::test
