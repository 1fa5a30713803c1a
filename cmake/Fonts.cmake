# The game's one font, cut at build time from Debian's fonts-dejavu-core down to the glyphs the game can
# draw (fonttools' subsetter), with its licence beside it (the licence asks that its notice travel with
# every copy). The cut keeps Latin, punctuation, arrows, blocks and shapes and whatever character a scene or template
# writes, the hinting (small text stays sharp) and the legacy kerning table that FreeType reads; it drops
# the shaping tables the engine does not use.
include_guard(GLOBAL)

set(GW_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder holding DejaVuSans.ttf")
set(GW_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "DejaVu licence text")
# Debian's own interpreter, which has fonttools; a python3 earlier on PATH may not.
set(GW_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python 3 with fontTools (Debian's python3-fonttools)")

if(NOT EXISTS ${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf)
  message(FATAL_ERROR "${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf is missing: install fonts-dejavu-core "
                      "(tools/install-deps) or set GW_FONT_SOURCE_DIR")
endif()
execute_process(COMMAND ${GW_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE _gw_fonttools OUTPUT_QUIET
                ERROR_QUIET)
if(NOT _gw_fonttools EQUAL 0)
  message(FATAL_ERROR "${GW_PYTHON} cannot import fontTools: install python3-fonttools (tools/install-deps) "
                      "or set GW_PYTHON")
endif()

set(GW_FONT_UNICODES "U+0020-007E,U+00A0-017F,U+2010-205E,U+20AC,U+2190-21FF,U+2580-25FF,U+2713,U+FFFD")
file(GLOB _gw_font_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/scenes/*.json
     ${PROJECT_SOURCE_DIR}/assets/templates/*.json ${PROJECT_SOURCE_DIR}/assets/templates/*/*.json)
set(_gw_font_text_args ${_gw_font_texts})
list(TRANSFORM _gw_font_text_args PREPEND --text-file=)

set(_gw_font_outputs ${GW_ASSET_DIR}/fonts/DejaVuSans.ttf)
add_custom_command(
  OUTPUT ${GW_ASSET_DIR}/fonts/DejaVuSans.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GW_ASSET_DIR}/fonts
  COMMAND ${GW_PYTHON} -m fontTools.subset ${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf --unicodes=${GW_FONT_UNICODES}
          ${_gw_font_text_args} --legacy-kern --drop-tables+=GSUB,GPOS,GDEF,MATH,FFTM --name-IDs=*
          --output-file=${GW_ASSET_DIR}/fonts/DejaVuSans.ttf
  DEPENDS ${GW_FONT_SOURCE_DIR}/DejaVuSans.ttf ${_gw_font_texts} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Cutting DejaVuSans.ttf down to the game's glyphs"
  VERBATIM)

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
unset(_gw_font_texts)
unset(_gw_font_text_args)
