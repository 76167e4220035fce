# A Linux i686 (32-bit) build on an x86-64 machine, with Debian's multilib
# compilers (g++-multilib), its programs run under qemu's user-mode emulator
# (qemu-user-static), as the machine itself runs no 32-bit code:
# cmake --preset linux-i686.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
find_program(MORV_QEMU_I386 qemu-i386-static)
if(MORV_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORV_QEMU_I386})
endif()
