# `cpack -G DEB` in a build directory makes a Debian package from the same install rules as
# `cmake --install`; `cmake --build BUILD --target uninstall` takes a plain install away again.
#
# The binary and zub-shell-init hold the data and catalogue directories of the configured
# prefix, so the package installs under that same prefix: configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a system package.

set(ZUB_MAINTAINER "The zub developers <maintainers@zub.example.org>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME zub)
set(CPACK_PACKAGE_VERSION "${ZUB_VERSION}")
set(CPACK_PACKAGE_VENDOR "The zub developers")
set(CPACK_PACKAGE_CONTACT "${ZUB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change to a directory named only in part")
# Lines of the long description stay under 80 columns, as package tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "zub changes the shell's directory to a directory named only in part: `zub src`"
    "goes to the one src you mean. It never walks the disk to answer: it looks the"
    "fragment up in tree data files, plain text files that list every directory, one"
    "path per line. It comes with a full-screen tree browser, a stack of the"
    "directories visited, aliases, and shell functions and completions for bash, zsh"
    "and fish.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZUB_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZUB_HOMEPAGE}")
# The libraries the binary links decide Depends, whichever curses the build found.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

configure_file(${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/uninstall.cmake
    COMMENT "Removing the files that cmake --install put in place")
