# A Linux AArch64 (64-bit ARM) build on an x86-64 machine, with Debian's cross
# compiler (g++-aarch64-linux-gnu), its programs run under qemu's user-mode
# emulator (qemu-user-static) with the target's C library:
# cmake --preset linux-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MORV_LINUX_TRIPLET aarch64-linux-gnu)
set(MORV_QEMU_NAME qemu-aarch64-static)
set(MORV_QEMU_SYSROOT /usr/aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
