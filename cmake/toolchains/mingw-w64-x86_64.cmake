# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# The posix thread model of the compiler is taken; every runtime library is linked into the
# programs, so that talvexor.exe needs no DLL beside it. Where wine is installed it runs the
# unit tests (ctest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVEXOR_MINGW_PREFIX x86_64-w64-mingw32)
find_program(TALVEXOR_MINGW_CXX NAMES ${TALVEXOR_MINGW_PREFIX}-g++-posix ${TALVEXOR_MINGW_PREFIX}-g++
             REQUIRED)
find_program(TALVEXOR_MINGW_CC NAMES ${TALVEXOR_MINGW_PREFIX}-gcc-posix ${TALVEXOR_MINGW_PREFIX}-gcc
             REQUIRED)
set(CMAKE_CXX_COMPILER ${TALVEXOR_MINGW_CXX})
set(CMAKE_C_COMPILER ${TALVEXOR_MINGW_CC})  # GoogleTest's build asks for a C compiler as well
find_program(CMAKE_RC_COMPILER NAMES ${TALVEXOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVEXOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TALVEXOR_WINE NAMES wine wine64)
if(TALVEXOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVEXOR_WINE})
endif()
