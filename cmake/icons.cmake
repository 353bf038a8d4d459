# The application's icon rendered from its SVG at the sizes desktops show, as PNG files of the
# build, made again when the SVG changes.
set(KELPWISE_ICON_SIZES 16 32 48 256)

# kelpwise_icon_pngs(OUT_VAR): the PNG files' paths, one per size, in the order of the sizes.
function(kelpwise_icon_pngs out_var)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(svg ${PROJECT_SOURCE_DIR}/data/${KELPWISE_APP_ID}.svg)
  set(pngs)
  foreach(size ${KELPWISE_ICON_SIZES})
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()
