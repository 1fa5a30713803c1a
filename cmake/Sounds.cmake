# The game's sounds, synthesised at build time by tools/soundgen into ${GW_ASSET_DIR}/sounds (no
# audio lives in the repository). Include from the top-level CMakeLists once GW_ASSET_DIR is set.
# Defines the target game_sounds (built by default) and GW_SOUND_FILES, the paths it writes.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/AssetGenerator.cmake)
include(${PROJECT_SOURCE_DIR}/tools/soundgen/SoundList.cmake)

gw_generated_assets(TOOL soundgen FOLDER sounds EXTENSION wav NAMES ${GW_SOUND_NAMES} TARGET game_sounds
                    FILES_VAR GW_SOUND_FILES COMMENT "Synthesising the game's sounds into ${GW_ASSET_DIR}/sounds")
