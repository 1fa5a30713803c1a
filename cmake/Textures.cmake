# The level textures, painted at build time by tools/texgen into ${GW_ASSET_DIR}/textures (no image
# lives in the repository). Include from the top-level CMakeLists once GW_ASSET_DIR is set.
# Defines the target game_textures (built by default) and GW_TEXTURE_FILES, the paths it writes.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/AssetGenerator.cmake)
include(${PROJECT_SOURCE_DIR}/tools/texgen/TextureList.cmake)

gw_generated_assets(TOOL texgen FOLDER textures EXTENSION png NAMES ${GW_TEXTURE_NAMES} TARGET game_textures
                    FILES_VAR GW_TEXTURE_FILES
                    COMMENT "Painting the level textures into ${GW_ASSET_DIR}/textures")
