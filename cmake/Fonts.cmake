# The game's one font, copied from Debian's fonts-dejavu-core into the build's assets at build time,
# with its licence beside it (the licence asks that its notice travel with every copy).
include_guard(GLOBAL)

set(GW_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder holding DejaVuSans.ttf")
set(GW_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "DejaVu licence text")

if(NOT EXISTS ${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf)
  message(FATAL_ERROR "${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf is missing: install fonts-dejavu-core "
                      "(tools/install-deps) or set GW_FONT_SOURCE_DIR")
endif()

set(_gw_font_outputs ${GW_ASSET_DIR}/fonts/DejaVuSans.ttf)
add_custom_command(
  OUTPUT ${GW_ASSET_DIR}/fonts/DejaVuSans.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GW_ASSET_DIR}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf
          ${GW_ASSET_DIR}/fonts/DejaVuSans.ttf
  DEPENDS ${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf
  COMMENT "Copying DejaVuSans.ttf into the assets")

if(EXISTS ${GW_FONT_LICENSE})
  list(APPEND _gw_font_outputs ${GW_ASSET_DIR}/fonts/DejaVuSans.LICENSE)
  add_custom_command(
    OUTPUT ${GW_ASSET_DIR}/fonts/DejaVuSans.LICENSE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GW_ASSET_DIR}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${GW_FONT_LICENSE} ${GW_ASSET_DIR}/fonts/DejaVuSans.LICENSE
    DEPENDS ${GW_FONT_LICENSE})
endif()

add_custom_target(game_fonts ALL DEPENDS ${_gw_font_outputs})
set(GW_FONT_FILES ${_gw_font_outputs})
unset(_gw_font_outputs)
