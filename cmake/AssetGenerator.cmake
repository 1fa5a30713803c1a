# Assets written at build time by one of the generators in tools/ (no such file lives in the repository).
#   gw_generated_assets(TOOL soundgen FOLDER sounds EXTENSION wav NAMES ... TARGET game_sounds
#                       FILES_VAR GW_SOUND_FILES COMMENT "...")
# runs build/TOOL FOLDER NAMES... into ${GW_ASSET_DIR}/FOLDER, defines TARGET (built by default) and sets
# FILES_VAR in the caller to the paths it writes. A cross-compiled game cannot run the tool it builds, so
# with GW_<TOOL>_HOST_BUILD the tool is built on its own with the host's compiler.
include_guard(GLOBAL)

function(gw_generated_assets)
  cmake_parse_arguments(G "" "TOOL;FOLDER;EXTENSION;TARGET;FILES_VAR;COMMENT" "NAMES" ${ARGN})
  string(TOUPPER ${G_TOOL} tool_upper)
  option(GW_${tool_upper}_HOST_BUILD "Build ${G_TOOL} as a separate host project" ${CMAKE_CROSSCOMPILING})

  if(GW_${tool_upper}_HOST_BUILD)
    include(ExternalProject)
    set(exe ${CMAKE_BINARY_DIR}/${G_TOOL}-host/${G_TOOL}${CMAKE_HOST_EXECUTABLE_SUFFIX})
    ExternalProject_Add(${G_TOOL}_host
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/${G_TOOL}
      BINARY_DIR ${CMAKE_BINARY_DIR}/${G_TOOL}-host
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${exe}
      BUILD_ALWAYS ON)
    set(depends ${G_TOOL}_host ${exe})
  else()
    if(NOT TARGET ${G_TOOL})
      add_subdirectory(${PROJECT_SOURCE_DIR}/tools/${G_TOOL} ${CMAKE_BINARY_DIR}/tools/${G_TOOL})
    endif()
    set(exe $<TARGET_FILE:${G_TOOL}>)
    set(depends ${G_TOOL})
  endif()

  set(files ${G_NAMES})
  list(TRANSFORM files PREPEND ${GW_ASSET_DIR}/${G_FOLDER}/)
  list(TRANSFORM files APPEND .${G_EXTENSION})
  add_custom_command(
    OUTPUT ${files}
    COMMAND ${exe} ${GW_ASSET_DIR}/${G_FOLDER} ${G_NAMES}
    DEPENDS ${depends}
    COMMENT "${G_COMMENT}"
    VERBATIM)
  add_custom_target(${G_TARGET} ALL DEPENDS ${files})
  set(${G_FILES_VAR} ${files} PARENT_SCOPE)
endfunction()
