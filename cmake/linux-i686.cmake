# A Linux i686 (32-bit) build on an x86-64 machine, with Debian's cross
# compiler (g++-i686-linux-gnu; the multilib compilers cannot be installed
# beside another cross compiler), its programs run under qemu's user-mode
# emulator (qemu-user-static) with the machine's own 32-bit C and C++
# libraries (libc6-i386, lib32stdc++6; under qemu a second thread did not
# run with the cross compiler's C library): cmake --preset linux-i686.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MORV_LINUX_TRIPLET i686-linux-gnu)
set(MORV_QEMU_NAME qemu-i386-static)
set(MORV_QEMU_SYSROOT "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
