# The game's models, built at build time by tools/modelgen from the descriptions in its Models.cpp into
# ${GW_ASSET_DIR}/models as glTF binaries (no model file lives in the repository; any of them can be
# replaced by a file from a modelling tool of the same name). Include from the top-level CMakeLists once
# GW_ASSET_DIR is set. Defines the target game_models (built by default) and GW_MODEL_FILES.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/AssetGenerator.cmake)
include(${PROJECT_SOURCE_DIR}/tools/modelgen/ModelList.cmake)

gw_generated_assets(TOOL modelgen FOLDER models EXTENSION glb NAMES ${GW_MODEL_NAMES} TARGET game_models
                    FILES_VAR GW_MODEL_FILES
                    COMMENT "Building the game's models into ${GW_ASSET_DIR}/models")
