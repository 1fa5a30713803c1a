// The painted level textures: the list the build writes, sizes a phone takes, repeatable pixels and
// edges that meet when the texture repeats.
#include "tools/texgen/Textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using texgen::Pixmap;

/// Mean absolute difference of the colour channels between two columns of a pixmap.
double columnDifference(const Pixmap& p, int a, int b) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(p.at(a, y)[c]) - int(p.at(b, y)[c]));
    return sum / (p.height * 3.0);
}

double rowDifference(const Pixmap& p, int a, int b) {
    double sum = 0;
    for (int x = 0; x < p.width; ++x)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(p.at(x, a)[c]) - int(p.at(x, b)[c]));
    return sum / (p.width * 3.0);
}

TEST(Texgen, TheBuildListAndThePaintersAgree) {
    std::vector<std::string> listed;
    std::istringstream in(GW_TEXTURE_NAMES);
    for (std::string name; in >> name;)
        listed.push_back(name);
    std::vector<std::string> painted;
    for (const auto& r : texgen::textureRecipes())
        painted.push_back(r.name);
    EXPECT_EQ(listed, painted);
}

TEST(Texgen, EveryTextureIsSmallSquarePowerOfTwoAndPaintsTheSameTwice) {
    for (const auto& recipe : texgen::textureRecipes()) {
        SCOPED_TRACE(recipe.name);
        const Pixmap a = recipe.paint();
        EXPECT_EQ(a.width, a.height);
        EXPECT_GE(a.width, 16);
        EXPECT_LE(a.width, 256);
        EXPECT_EQ(a.width & (a.width - 1), 0);
        EXPECT_EQ(a.rgba.size(), std::size_t(a.width) * a.height * 4);
        EXPECT_EQ(a.rgba, recipe.paint().rgba);
        for (std::size_t i = 3; i < a.rgba.size(); i += 4)
            ASSERT_EQ(a.rgba[i], 255) << "texel " << i / 4;
    }
}

TEST(Texgen, OppositeEdgesMeetLikeNeighbouringTexels) {
    // Across the wrap, the last and first column (and row) differ about as much as a typical pair of
    // neighbours inside; a painter that does not repeat shows a step there several times larger.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (const auto& recipe : texgen::textureRecipes()) {
        SCOPED_TRACE(recipe.name);
        const Pixmap p = recipe.paint();
        std::vector<double> columns, rows;
        for (int i = 0; i + 1 < p.width; ++i)
            columns.push_back(columnDifference(p, i, i + 1));
        for (int i = 0; i + 1 < p.height; ++i)
            rows.push_back(rowDifference(p, i, i + 1));
        EXPECT_LE(columnDifference(p, p.width - 1, 0), 3 * median(columns) + 2.0);
        EXPECT_LE(rowDifference(p, p.height - 1, 0), 3 * median(rows) + 2.0);
    }
}

} // namespace
