# What the Linux cross builds share: Debian's cross compilers for
# MORV_LINUX_TRIPLET, whose C library lives in /usr/MORV_LINUX_TRIPLET, and
# qemu's user-mode emulator MORV_QEMU_NAME, which takes the target's libraries
# from MORV_QEMU_SYSROOT (-L) where one is given.
# The project's compile options (-ffp-contract=off among them) are added by
# CMakeLists.txt to every build, these included.
set(CMAKE_C_COMPILER ${MORV_LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MORV_LINUX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MORV_LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(MORV_QEMU ${MORV_QEMU_NAME})
if(MORV_QEMU AND MORV_QEMU_SYSROOT)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORV_QEMU} -L ${MORV_QEMU_SYSROOT})
elseif(MORV_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORV_QEMU})
endif()
