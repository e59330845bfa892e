# Install layout (GNUInstallDirs). Configure with -DCMAKE_INSTALL_PREFIX=/usr
# for a package: only then are the library folder multiarch and the
# configuration folder /etc.
# The documentation folder is named after the package, not the project.
set(CMAKE_INSTALL_DOCDIR share/doc/kivo-tools)
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# kivowatch finds its data relative to its own folder, so an installed tree
# works wherever it is unpacked.
file(RELATIVE_PATH KIVO_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})

# Installed into a folder the linker searches anyway (/usr), the programs
# carry no RPATH, as a distribution wants. Elsewhere (/opt/kivo, a home
# folder) they find libkivo relative to their own folder. In the build tree
# CMake's own build RPATH finds it.
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(KIVO_INSTALL_RPATH "")
else()
  file(RELATIVE_PATH lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(KIVO_INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
endif()

# kivo_install_program(target): installs a program into bin/.
function(kivo_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${KIVO_INSTALL_RPATH}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# kivo_system_dir(VARIABLE MODULE PC_VARIABLE SUBFOLDER DOC): a folder another
# package owns, as its pkg-config file names it (plus SUBFOLDER), in a cache
# variable a packager may set instead. On Debian, MODULE.pc comes with the
# package of the same name.
function(kivo_system_dir variable module pc_variable subfolder doc)
  if(NOT ${variable})
    pkg_get_variable(found ${module} ${pc_variable})
    if(NOT found)
      message(FATAL_ERROR "No ${module}.pc says where ${doc} go: install ${module} (Debian's package) "
                          "or set -D${variable}=FOLDER")
    endif()
    set(${variable} ${found}${subfolder} CACHE PATH "Where ${doc} go (${module}.pc's ${pc_variable}${subfolder})" FORCE)
  endif()
endfunction()
kivo_system_dir(KIVO_UDEV_RULES_DIR udev udevdir /rules.d "udev rules")
kivo_system_dir(KIVO_SYSTEMD_USER_UNIT_DIR systemd systemduserunitdir "" "systemd user units")
kivo_system_dir(KIVO_SYSTEMD_SYSTEM_UNIT_DIR systemd systemdsystemunitdir "" "systemd system units")
kivo_system_dir(KIVO_SYSUSERS_DIR systemd sysusersdir "" "sysusers.d files")
