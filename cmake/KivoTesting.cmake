# Every test gets its own home, configuration and runtime folders, so no test
# reads or writes the user's real settings or sees another test's files.
function(kivo_test_environment name labels)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  # Sockets live in the runtime folder, and a socket's path has room for 107
  # bytes: the folder sits near the build folder's top, named by a short
  # hash, so a deep build folder (the package build's) still has room.
  string(MD5 key ${name})
  string(SUBSTRING ${key} 0 8 key)
  set(run ${CMAKE_BINARY_DIR}/run/${key})
  file(MAKE_DIRECTORY ${home}/config ${run})
  file(CHMOD ${run} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # No session bus either: a test that needs one starts a private one.
  set(environment "HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${run};KIVO_TEST_HOME=${home}"
                  "DBUS_SESSION_BUS_ADDRESS=")
  # Only the real-window tests need a display.
  if(NOT "e2e" IN_LIST labels)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# Test names are lower case with underscores: the tests/ folder the test
# lives in (its room), then what it tests: kivoconf_grid_list,
# device_contract_socket, e2e_kivowatch_tray. The target takes the same name.
# kivo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
function(kivo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  kivo_warnings(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  kivo_test_environment(${T_NAME} "${T_LABELS}")
endfunction()

# kivo_add_script_test(NAME name SCRIPT file [ARGS ...] [LABELS ...])
# A shell-script test (the real-window tests), run with the build folder as
# its first argument.
function(kivo_add_script_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT" "ARGS;LABELS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND bash ${T_SCRIPT} ${CMAKE_BINARY_DIR} ${T_ARGS})
  kivo_test_environment(${T_NAME} "${T_LABELS}")
endfunction()
