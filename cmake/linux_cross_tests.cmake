# The tests of the Linux cross builds (i686, AArch64), run under qemu's
# user-mode emulator (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain
# file): every unit test as the cross compiler made the code (on i686 the
# two-word wide integers, on both the pressures one by one, the layouts, the
# frame on the fake OS), and the pressures where another C library could round
# differently, held to the 64-bit Linux build's. The AArch64 build also runs
# the end-to-end tests that use pipes and files, through MORV_RUNNER, held to
# the Linux program's bytes.

# (unit_tests and GoogleTest are defined in CMakeLists.txt.)

string(REPLACE ";" " " morv_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
# The target's iconv modules, for the Shift-JIS shown as UTF-8: the
# machine's own for i686, Debian's libc6 of the target's for AArch64
# (cmake/fetch-gconv.sh), which the cross C library leaves out.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(morv_gconv "GCONV_PATH=${CMAKE_BINARY_DIR}/gconv")
else()
  set(morv_gconv "")
endif()

# The emulator goes in front of a target's executable.
add_test(NAME unit_tests COMMAND unit_tests --gtest_brief=1)
set_tests_properties(unit_tests PROPERTIES TIMEOUT 1800
  ENVIRONMENT "MORV_SOURCE_DIR=${CMAKE_SOURCE_DIR};${morv_gconv}")

add_test(NAME py_pressure_across_builds_test
  COMMAND ${MORV_PYTHON} -m unittest -v pressure_across_builds_test
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
set_tests_properties(py_pressure_across_builds_test PROPERTIES TIMEOUT 900
  ENVIRONMENT "MORV_BUILD_DIR=${CMAKE_BINARY_DIR};MORV_TOOL_RUNNER=${morv_emulator};MORV_REFERENCE_BUILD_DIR=${MORV_LINUX_TOOLS_DIR}")

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  foreach(name e2e_dialogue_test e2e_runtime_test e2e_options_test)
    add_test(NAME py_${name}
      COMMAND ${MORV_PYTHON} -m unittest -v ${name}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
    set_tests_properties(py_${name} PROPERTIES TIMEOUT 900
      ENVIRONMENT "MORV_RUNNER=${morv_emulator};MORV_BINARY=$<TARGET_FILE:morvandelquistor>;\
MORV_BUILD_DIR=${MORV_LINUX_TOOLS_DIR};${morv_gconv}")
  endforeach()
endif()
