# The tests of the Linux i686 build, run under qemu's user-mode emulator
# (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain file): every unit test
# as the 32-bit compiler made the code (the two-word wide integers, the vector
# paths that the emulated processor offers, the layouts, the frame on the fake
# OS), and the pressures where another C library could round differently,
# held to the 64-bit Linux build's.

# GoogleTest built from the sources that Debian's googletest package ships,
# for this architecture.
set(MORV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${MORV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own code is not held to our warnings (g++ 12 warns of a memcpy in
# <string> there on i686).
target_compile_options(gtest PRIVATE -Wno-error)
target_compile_options(gtest_main PRIVATE -Wno-error)

file(GLOB test_support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cc)
add_executable(unit_tests ${TEST_SOURCES} ${test_support})
target_link_libraries(unit_tests PRIVATE morv_core gtest gtest_main)
target_compile_definitions(unit_tests PRIVATE MORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The emulator goes in front of a target's executable.
add_test(NAME unit_tests COMMAND unit_tests --gtest_brief=1)
set_tests_properties(unit_tests PROPERTIES TIMEOUT 1800
  ENVIRONMENT "MORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

set(MORV_LINUX_TOOLS_DIR ${CMAKE_SOURCE_DIR}/build-test CACHE PATH
    "A 64-bit Linux build with the test tools (make test builds build-test/ first)")
add_test(NAME py_pressure_across_builds_test
  COMMAND ${MORV_PYTHON} -m unittest -v pressure_across_builds_test
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
set_tests_properties(py_pressure_across_builds_test PROPERTIES TIMEOUT 900
  ENVIRONMENT "MORV_BUILD_DIR=${CMAKE_BINARY_DIR};MORV_TOOL_RUNNER=${MORV_QEMU_I386};MORV_REFERENCE_BUILD_DIR=${MORV_LINUX_TOOLS_DIR}")
