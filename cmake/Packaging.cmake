# The Debian package of the desktop game: `cpack -G DEB` in a desktop build (scripts/package
# drives it). Files land under /usr: the binary in games/, a desktop entry, hicolor icons
# drawn by `orvex --icon`, AppStream metainfo and the manual page.
if(EMSCRIPTEN OR NOT TARGET orvex)
  return()
endif()

set(ORVEX_APP_ID org.orvex.Orvex)
set(ORVEX_VERSION "${PROJECT_VERSION}")
set(ORVEX_MAINTAINER "The Orvex developers <orvex@example.org>")
string(TIMESTAMP ORVEX_DATE "%Y-%m-%d" UTC) # follows SOURCE_DATE_EPOCH when set
string(TIMESTAMP ORVEX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(pkg "${PROJECT_SOURCE_DIR}/packaging")
set(gen "${PROJECT_BINARY_DIR}/packaging")
configure_file("${pkg}/${ORVEX_APP_ID}.metainfo.xml" "${gen}/${ORVEX_APP_ID}.metainfo.xml" @ONLY)
configure_file("${pkg}/orvex.6" "${gen}/orvex.6" @ONLY)
configure_file("${pkg}/changelog.in" "${gen}/changelog" @ONLY)

# Compressed without a timestamp, as Debian wants, so the package is reproducible.
set(gz_outputs)
foreach(f orvex.6 changelog)
  add_custom_command(OUTPUT "${gen}/${f}.gz"
    COMMAND gzip -9nfk "${gen}/${f}"
    DEPENDS "${gen}/${f}")
  list(APPEND gz_outputs "${gen}/${f}.gz")
endforeach()

# The icons come from the game's own outline and colours, so they follow the game.
set(ORVEX_ICON_SIZES 48 64 128 256 512)
set(icon_outputs)
foreach(size ${ORVEX_ICON_SIZES})
  set(png "${gen}/icons/${size}/${ORVEX_APP_ID}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${gen}/icons/${size}"
    COMMAND orvex --icon ${size} "${png}"
    DEPENDS orvex)
  list(APPEND icon_outputs "${png}")
  install(FILES "${png}" DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(orvex_package_files ALL DEPENDS ${icon_outputs} ${gz_outputs})

install(TARGETS orvex RUNTIME DESTINATION games)
install(FILES "${pkg}/${ORVEX_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${gen}/${ORVEX_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${gen}/orvex.6.gz" DESTINATION share/man/man6)
install(FILES "${pkg}/copyright" "${gen}/changelog.gz" DESTINATION share/doc/orvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION "${ORVEX_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ORVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "neon twin-stick arena shooter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orvex_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary first and indents each further line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You fly a small ship in a fixed arena, move with one control and fire
in any direction with the other, while ever denser waves of ten kinds of
enemies close in. Everything is drawn as glowing lines and every sound is
synthesised by the game itself. Keyboard and mouse, gamepads and
touchscreens all work.")
include(CPack)
