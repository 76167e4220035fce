# The tests of the Linux i686 build, run under qemu's user-mode emulator
# (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain file): every unit test
# as the 32-bit compiler made the code (the two-word wide integers, the
# pressures one by one, the layouts, the frame on the fake OS), and the
# pressures where another C library could round differently, held to the
# 64-bit Linux build's.

# (unit_tests and GoogleTest are defined in CMakeLists.txt.)

# The emulator goes in front of a target's executable.
add_test(NAME unit_tests COMMAND unit_tests --gtest_brief=1)
set_tests_properties(unit_tests PROPERTIES TIMEOUT 1800
  ENVIRONMENT "MORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

add_test(NAME py_pressure_across_builds_test
  COMMAND ${MORV_PYTHON} -m unittest -v pressure_across_builds_test
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
set_tests_properties(py_pressure_across_builds_test PROPERTIES TIMEOUT 900
  ENVIRONMENT "MORV_BUILD_DIR=${CMAKE_BINARY_DIR};MORV_TOOL_RUNNER=${MORV_QEMU_I386};MORV_REFERENCE_BUILD_DIR=${MORV_LINUX_TOOLS_DIR}")
