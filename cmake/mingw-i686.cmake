# Cross-compiling the Windows 32-bit (i686) executable with Debian's MinGW-w64
# (posix threads): cmake --preset windows-x86.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MORV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
