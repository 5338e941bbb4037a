# 64-bit ARM Linux, cross-built with Debian's g++-aarch64-linux-gnu; the test programs run under
# qemu-user (qemu-aarch64) on the build machine.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TALVEXOR_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TALVEXOR_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TALVEXOR_TARGET_TRIPLE}-g++)

# The target's libraries and headers: Debian's cross packages put them here.
set(TALVEXOR_TARGET_ROOT /usr/${TALVEXOR_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TALVEXOR_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-aarch64 runs the target's programs (the tests and their discovery), finding the target's
# dynamic loader and libraries under the same root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TALVEXOR_TARGET_ROOT})
