# The game's sounds, synthesised at build time by tools/soundgen into ${GW_ASSET_DIR}/sounds (no
# audio lives in the repository). Include from the top-level CMakeLists once GW_ASSET_DIR is set.
# Defines the target game_sounds (built by default) and GW_SOUND_FILES, the paths it writes.
include_guard(GLOBAL)

include(${PROJECT_SOURCE_DIR}/tools/soundgen/SoundList.cmake)

# A cross-compiled game cannot run the soundgen it builds, so soundgen is then built on its own with
# the host's compiler.
option(GW_SOUNDGEN_HOST_BUILD "Build soundgen as a separate host project" ${CMAKE_CROSSCOMPILING})

if(GW_SOUNDGEN_HOST_BUILD)
  include(ExternalProject)
  set(_gw_soundgen_exe ${CMAKE_BINARY_DIR}/soundgen-host/soundgen${CMAKE_EXECUTABLE_SUFFIX})
  ExternalProject_Add(soundgen_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/soundgen
    BINARY_DIR ${CMAKE_BINARY_DIR}/soundgen-host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${_gw_soundgen_exe}
    BUILD_ALWAYS ON)
  set(_gw_soundgen_depends soundgen_host ${_gw_soundgen_exe})
else()
  if(NOT TARGET soundgen)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/soundgen ${CMAKE_BINARY_DIR}/tools/soundgen)
  endif()
  set(_gw_soundgen_exe $<TARGET_FILE:soundgen>)
  set(_gw_soundgen_depends soundgen)
endif()

set(GW_SOUND_FILES ${GW_SOUND_NAMES})
list(TRANSFORM GW_SOUND_FILES PREPEND ${GW_ASSET_DIR}/sounds/)
list(TRANSFORM GW_SOUND_FILES APPEND .wav)

add_custom_command(
  OUTPUT ${GW_SOUND_FILES}
  COMMAND ${_gw_soundgen_exe} ${GW_ASSET_DIR}/sounds ${GW_SOUND_NAMES}
  DEPENDS ${_gw_soundgen_depends}
  COMMENT "Synthesising the game's sounds into ${GW_ASSET_DIR}/sounds"
  VERBATIM)
add_custom_target(game_sounds ALL DEPENDS ${GW_SOUND_FILES})

unset(_gw_soundgen_exe)
unset(_gw_soundgen_depends)
