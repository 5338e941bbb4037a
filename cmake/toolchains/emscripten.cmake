# The browser build: WebAssembly and its JavaScript through Emscripten's emcc (Debian's
# emscripten package, or any other found on PATH); the test programs run under node.
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake
find_program(TALVEXOR_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${TALVEXOR_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE TALVEXOR_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# node runs the tests and their discovery. Emscripten's own choice of options is not taken:
# node 20 refuses some of them, and its fetch must stay off for the generated code to read the
# .wasm file from disk.
find_program(TALVEXOR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVEXOR_NODE} --no-experimental-fetch)

include(${TALVEXOR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# The program unwinds its run with exceptions: they are switched on at compile and link time.
# An error report's address is where the fault's caller lies in the code, which the runtime
# can tell in WebAssembly only with its offset converter.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sUSE_OFFSET_CONVERTER")

# emcc's optimizer runs in node and needs the acorn module, which Debian installs where only
# Debian's own node looks: the compiler and the linker are told where it is.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
