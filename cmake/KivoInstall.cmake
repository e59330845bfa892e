# Install layout (GNUInstallDirs). Configure with -DCMAKE_INSTALL_PREFIX=/usr
# for a package: only then are the library folder multiarch and the
# configuration folder /etc.
# The documentation folder is named after the package, not the project.
set(CMAKE_INSTALL_DOCDIR share/doc/kivo-tools)
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Programs find libkivo and kivowatch its data relative to their own folder,
# so an installed tree works wherever it is unpacked.
file(RELATIVE_PATH KIVO_LIB_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH KIVO_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})

# kivo_install_program(target): installs a program into bin/.
function(kivo_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${KIVO_LIB_FROM_BIN}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
