# The tests of the Windows build, run under Wine (CMAKE_CROSSCOMPILING_EMULATOR,
# set by the toolchain file) in a Wine prefix of the build's own: the unit
# tests built by the cross compiler, and the end-to-end tests that drive the
# program through pipes, the same test files as for the Linux build.

# (unit_tests and GoogleTest are defined in CMakeLists.txt.)

set(wine_prefix ${CMAKE_BINARY_DIR}/wineprefix)
set(wine_environment "WINEPREFIX=${wine_prefix};WINEDEBUG=-all")

# The prefix, and one Wine server with Wine's services for the whole run
# (tests/wine_start.sh says why); the last test ends them.
add_test(NAME wine_start COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine_start.sh)
set_tests_properties(wine_start PROPERTIES
  FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
add_test(NAME wine_stop COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine_stop.sh)
set_tests_properties(wine_stop PROPERTIES
  FIXTURES_CLEANUP wine ENVIRONMENT "${wine_environment}")

# The emulator goes in front of a target's executable.
add_test(NAME unit_tests COMMAND unit_tests --gtest_brief=1)
set_tests_properties(unit_tests PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 900
  ENVIRONMENT "${wine_environment};MORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# Python test files of tests/, run under Wine with `environment` added.
function(add_wine_python_tests environment)
  foreach(name ${ARGN})
    add_test(NAME py_${name}
      COMMAND ${MORV_PYTHON} -m unittest -v ${name}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
    set_tests_properties(py_${name} PROPERTIES
      FIXTURES_REQUIRED wine TIMEOUT 900
      ENVIRONMENT "${wine_environment};MORV_RUNNER=${MORV_WINE};${environment}")
  endforeach()
endfunction()

# The end-to-end tests that use pipes and files only; e2e_support.py runs the
# executable through MORV_RUNNER. The pressures of the expected tables come
# from the Linux build's `pressure` tool, so that the Windows program is held
# to the Linux program's bytes.
add_wine_python_tests(
  "MORV_BINARY=$<TARGET_FILE:morvandelquistor>;MORV_BUILD_DIR=${MORV_LINUX_TOOLS_DIR}"
  e2e_dialogue_test e2e_runtime_test e2e_fault_paths_test e2e_windows_test e2e_options_test
  e2e_svg_test)

# The printing tests drive CUPS's PDF filters (Ghostscript) and a long print
# job: alone, so that the tests beside them keep their time limits on two
# cores.
set_tests_properties(py_e2e_windows_test PROPERTIES RUN_SERIAL TRUE)

# The Windows archives of `make windows-package`, this build's and the 32-bit
# build's (its preset's folder beside this one); the 64-bit program is run
# from its unzipped folder.
add_wine_python_tests(
  "MORV_BINARY=$<TARGET_FILE:morvandelquistor>;MORV_BUILD_DIR=${MORV_LINUX_TOOLS_DIR};\
MORV_ARCHIVE_X64=${CMAKE_BINARY_DIR}/morvandelquistor-${PROJECT_VERSION}-windows-x64.zip;\
MORV_ARCHIVE_X86=${CMAKE_SOURCE_DIR}/build-win32/morvandelquistor-${PROJECT_VERSION}-windows-x86.zip"
  windows_package_test)

# The reference tests, with the tools as the Windows compiler built them: the
# pressures and the answer fields checked against mpmath.
add_wine_python_tests("MORV_BUILD_DIR=${CMAKE_BINARY_DIR}"
  saturation_reference_test field_conversion_reference_test iapws_accuracy_test)

# The pressures where another C library could round differently: this build's
# against the Linux build's, binary32 for binary32.
add_wine_python_tests(
  "MORV_BUILD_DIR=${CMAKE_BINARY_DIR};MORV_REFERENCE_BUILD_DIR=${MORV_LINUX_TOOLS_DIR}"
  pressure_across_builds_test)
