# Install.cmake — the install layout the screensaver hosts look for, and the Debian package.
#
#   libexec/xscreensaver/tarnwick3d            the executable, where XScreenSaver finds its hacks
#   bin/tarnwick3d                             a link to it, for a terminal and for mate-screensaver
#   share/xscreensaver/config/tarnwick3d.xml   XScreenSaver's settings widgets for the hack
#   share/applications/screensavers/tarnwick3d.desktop   mate-screensaver's entry
#   share/man/man6/tarnwick3d.6.gz             the manual page
#   share/doc/tarnwick3d/README.md
#
# `cpack -G DEB` in a build tree makes the package; its dependencies come from the shared
# libraries the executable links (dpkg-shlibdeps) and the list below for the libraries loaded at
# run time.
include(GNUInstallDirs)

set(TARNWICK_HACK_DIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
install(TARGETS tarnwick3d RUNTIME DESTINATION "${TARNWICK_HACK_DIR}")

# bin/tarnwick3d: a relative link, so the tree can be moved (DESTDIR, a package's staging).
file(RELATIVE_PATH TARNWICK_BIN_LINK "/root/${CMAKE_INSTALL_BINDIR}" "/root/${TARNWICK_HACK_DIR}/tarnwick3d")
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(REMOVE \"\${bin}/tarnwick3d\")
  file(CREATE_LINK \"${TARNWICK_BIN_LINK}\" \"\${bin}/tarnwick3d\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/tarnwick3d -> ${TARNWICK_BIN_LINK}\")
")

install(FILES "${PROJECT_SOURCE_DIR}/desktop/tarnwick3d.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
install(FILES "${PROJECT_SOURCE_DIR}/desktop/tarnwick3d.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications/screensavers")

configure_file("${PROJECT_SOURCE_DIR}/desktop/tarnwick3d.6.in" "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6" @ONLY)
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6.gz"
  COMMAND gzip -9 -n -c "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6" > "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6.gz"
  DEPENDS "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6"
  COMMENT "Compressing the manual page")
add_custom_target(tarnwick3d_manual ALL DEPENDS "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6.gz")
install(FILES "${PROJECT_BINARY_DIR}/desktop/tarnwick3d.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick3d)
set(CPACK_PACKAGE_VENDOR "Tarnwick 3D developers")
set(CPACK_PACKAGE_CONTACT "Tarnwick 3D developers <tarnwick3d@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3-D river valley screensaver")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "3-D river valley screensaver
 A camera drifts over a small river valley on a summer afternoon: grass sways,
 smoke rises from a cottage chimney, birds and dragonflies cross the water,
 with music and the sounds of the valley. Runs full screen, in a window, and
 as a hack of XScreenSaver or mate-screensaver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: OpenGL through libepoxy (Mesa's GLX and
# drivers), and Ogg Vorbis through the audio library the executable carries and loads.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libglx-mesa0 | libglx-vendor, libgl1-mesa-dri, libvorbisfile3")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver")
set(CPACK_STRIP_FILES ON)
include(CPack)
