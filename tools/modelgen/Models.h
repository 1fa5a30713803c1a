#pragma once
#include "tools/modelgen/Geometry.h"

#include <functional>
#include <vector>

namespace modelgen {

/// One model the game ships: its file name (without ".glb") and the description that builds it.
struct ModelRecipe {
    const char* name;
    std::function<Model()> build;
};

/// Every model, in a fixed order.
const std::vector<ModelRecipe>& modelRecipes();

} // namespace modelgen
