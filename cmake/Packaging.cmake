# The Debian package CPack makes from what Install.cmake installs.
# The .deb: its dependencies come from the libraries the installed binary really links, which
# dpkg-shlibdeps maps to Debian's runtime packages (libsdl2-2.0-0 and friends, never -dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norbatika)
set(CPACK_PACKAGE_VENDOR "The Norbatika developers")
set(CPACK_PACKAGE_CONTACT "${NORBATIKA_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade block-breaking game")
set(CPACK_PACKAGE_DESCRIPTION "ノルバティカ (Norbatika) is a single-window arcade block-breaking
game for one player. Steer the paddle with the arrow keys, keep the ball in
play and knock out the wall of 35 blocks on each of seven levels, each with a
faster ball, a narrower paddle and its own chiptune track. Q quits.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build names its Debian architecture (its toolchain file does), which CPack would
# otherwise take from the host.
if(CMAKE_CROSSCOMPILING)
  if(NOT NORBATIKA_DEBIAN_ARCH)
    message(FATAL_ERROR "a cross build for Linux must set NORBATIKA_DEBIAN_ARCH in its toolchain file")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NORBATIKA_DEBIAN_ARCH})
endif()
include(CPack)
