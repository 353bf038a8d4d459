# What scripts/package makes with CPack from an installed build: on Linux a Debian package
# (Depends computed by dpkg-shlibdeps from what the tool links), on Windows a zip of the program
# with its licence and a short README, unpacked into a folder of its own.
set(CPACK_PACKAGE_NAME kelpwise)
set(CPACK_PACKAGE_VENDOR "The Kelpwise authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows how a thick line is built from a polyline")
# In lines of Debian's width: the package's long description shows them as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Kelpwise shows, live, how a thick line, a strip of quads of two triangles"
  "each, is built from a polyline with mitred joins. Place and drag control"
  "points with the mouse; every frame draws, for every segment, the"
  "construction of its quad and its outline at the current half width.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)  # the debug sections are half the program's size
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kelpwise-${PROJECT_VERSION}-windows-x86_64)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows-readme.txt.in README.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kelpwise_<version>_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KELPWISE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # GLFW, linked in statically, loads these at run time, which dpkg-shlibdeps cannot see: GLX
  # (libGLX.so.0, the first it tries, which brings Mesa's) and the X11 extensions it uses, and for
  # Wayland its client libraries, EGL and libdecor.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libglx0, libx11-xcb1, libxcursor1, libxext6, libxi6, libxinerama1, libxrandr2, libxrender1")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libwayland-client0, libwayland-cursor0, libwayland-egl1, \
libxkbcommon0, libegl1, libdecor-0-0, libdecor-0-plugin-1-cairo")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
