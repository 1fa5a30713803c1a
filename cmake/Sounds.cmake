# The game's sounds, synthesised at build time by tools/soundgen into ${GW_ASSET_DIR}/sounds (no
# audio lives in the repository). Include from the top-level CMakeLists once GW_ASSET_DIR is set.
# Defines the target game_sounds (built by default) and GW_SOUND_FILES, the paths it writes.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/AssetGenerator.cmake)
include(${PROJECT_SOURCE_DIR}/tools/soundgen/SoundList.cmake)

gw_generated_assets(TOOL soundgen FOLDER sounds EXTENSION ogg NAMES ${GW_SOUND_NAMES} TARGET game_sounds
                    FILES_VAR GW_SOUND_FILES COMMENT "Synthesising the game's sounds into ${GW_ASSET_DIR}/sounds")
# Clips of an older build were WAV; the web build packs the whole assets folder, so none may stay there.
file(GLOB _gw_stale_sounds ${GW_ASSET_DIR}/sounds/*.wav)
if(_gw_stale_sounds)
  file(REMOVE ${_gw_stale_sounds})
endif()
unset(_gw_stale_sounds)
