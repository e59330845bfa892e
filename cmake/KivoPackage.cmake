# The Debian package kivo-tools (scripts/package): everything `cmake --install`
# puts in place, with the dependencies dpkg-shlibdeps finds.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivo-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_CONTACT "Kivo tools <kivo-tools@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools for the Kivo DC-DC power-supply module")
set(CPACK_PACKAGE_DESCRIPTION "\
The Kivo is a DC-DC power-supply module for vehicles that follows the car's
ignition line. This package holds its desktop tools: kivoconf shows the
module's readings, state and flags, logs the readings to CSV files and edits
the module's parameters; kivowatch shows the module's state in the
notification area with a skinned popup of the readings. Both reach the module
through the device library libkivo, whose header and pkg-config file come
along for building other tools on it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.orvane.example/kivo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The dialogs are laid out for these fonts' metrics.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
# The shared library asks for the ldconfig trigger; dist/ lists the conffiles.
file(WRITE ${CMAKE_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles ${CMAKE_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
