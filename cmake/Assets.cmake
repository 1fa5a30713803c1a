# The game's hand-written assets are copied into the build's assets folder one file at a time, so that an
# edit copies only that file. Generated assets (fonts, sounds) have their own rules.
include_guard(GLOBAL)

file(GLOB_RECURSE _gw_asset_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/assets
     ${PROJECT_SOURCE_DIR}/assets/*)
set(_gw_asset_outputs)
foreach(_file IN LISTS _gw_asset_files)
  add_custom_command(
    OUTPUT ${GW_ASSET_DIR}/${_file}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/assets/${_file} ${GW_ASSET_DIR}/${_file}
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/${_file})
  list(APPEND _gw_asset_outputs ${GW_ASSET_DIR}/${_file})
endforeach()
add_custom_target(gw_assets ALL DEPENDS ${_gw_asset_outputs})
unset(_gw_asset_files)
set(GW_ASSET_FILES ${_gw_asset_outputs})
unset(_gw_asset_outputs)
