# The level textures, painted at build time by tools/texgen into ${GW_ASSET_DIR}/textures (no image
# lives in the repository). Include from the top-level CMakeLists once GW_ASSET_DIR is set.
# Defines the target game_textures (built by default) and GW_TEXTURE_FILES, the paths it writes.
include_guard(GLOBAL)

include(${PROJECT_SOURCE_DIR}/tools/texgen/TextureList.cmake)

# A cross-compiled game cannot run the texgen it builds, so texgen is then built on its own with the
# host's compiler.
option(GW_TEXGEN_HOST_BUILD "Build texgen as a separate host project" ${CMAKE_CROSSCOMPILING})

if(GW_TEXGEN_HOST_BUILD)
  include(ExternalProject)
  set(_gw_texgen_exe ${CMAKE_BINARY_DIR}/texgen-host/texgen${CMAKE_EXECUTABLE_SUFFIX})
  ExternalProject_Add(texgen_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/texgen
    BINARY_DIR ${CMAKE_BINARY_DIR}/texgen-host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${_gw_texgen_exe}
    BUILD_ALWAYS ON)
  set(_gw_texgen_depends texgen_host ${_gw_texgen_exe})
else()
  if(NOT TARGET texgen)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/texgen ${CMAKE_BINARY_DIR}/tools/texgen)
  endif()
  set(_gw_texgen_exe $<TARGET_FILE:texgen>)
  set(_gw_texgen_depends texgen)
endif()

set(GW_TEXTURE_FILES ${GW_TEXTURE_NAMES})
list(TRANSFORM GW_TEXTURE_FILES PREPEND ${GW_ASSET_DIR}/textures/)
list(TRANSFORM GW_TEXTURE_FILES APPEND .png)

add_custom_command(
  OUTPUT ${GW_TEXTURE_FILES}
  COMMAND ${_gw_texgen_exe} ${GW_ASSET_DIR}/textures ${GW_TEXTURE_NAMES}
  DEPENDS ${_gw_texgen_depends}
  COMMENT "Painting the level textures into ${GW_ASSET_DIR}/textures"
  VERBATIM)
add_custom_target(game_textures ALL DEPENDS ${GW_TEXTURE_FILES})

unset(_gw_texgen_exe)
unset(_gw_texgen_depends)
