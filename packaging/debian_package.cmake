# `cpack -G DEB` in the build folder: one package with everything `cmake --install` puts in.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrolux-certificate)
set(CPACK_PACKAGE_VENDOR "Kestrolux")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "issue a one-page Kestrolux certificate as print or PDF")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis line comes from the summary above; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrolux starts the window program from its Print Certificate option with
the recipient's name; it prints the certificate through a preview or saves
it as a PDF file with embedded font subsets, document information and
optional encryption.
.
Two command lines write the same certificate (one, or one per line of a
list of names) and any report file as PDF without a window.")
# Library dependencies as dpkg-shlibdeps finds them in the programs; the rest is what
# they load or start at run time and the linker cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(KX_PACKAGE_RUNTIME_DEPENDS "fonts-liberation2, qt6-qpa-plugins"
    CACHE STRING "Packages needed at run time that dpkg-shlibdeps does not see")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KX_PACKAGE_RUNTIME_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-core, fonts-noto-cjk")
include(CPack)
