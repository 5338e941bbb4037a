# A thin layer over CMake and CTest. Every target runs the configure step again (quick once the
# build folder exists), so that a configure that failed, or a package installed since the last
# one, is taken up without `make clean`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The Windows build, cross-compiled with MinGW-w64; wine runs its tests in a prefix of its own.
WINDOWS_BUILD ?= build-windows
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake -DTALVEXOR_BENCH=OFF \
	-DTALVEXOR_HOST_PROGRAM=$(abspath $(BUILD))/talvexor $(CMAKE_FLAGS)
WINE_ENV = env WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix WINEDEBUG=-all \
	WINEDLLOVERRIDES=mscoree,mshtml=

.PHONY: all build program run test unit test-terminals bench exhaustive windows windows-test clean

all: build

# Everything: the program, and the tests and benchmarks whose libraries are installed.
build:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: nothing beyond the compiler, make and CMake.
program:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target talvexor

run: program
	./$(BUILD)/talvexor

# What the tests need is installed first, or the one command that installs it is printed.
test:
	@tools/install-deps test
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The unit tests alone (CTest's label unit; tests/CMakeLists.txt lists the labels).
unit:
	@tools/install-deps test
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -L unit

# The program in real terminals: xterm and rxvt-unicode on a virtual X display, GNU screen
# inside tmux. Their packages are installed first, or the command that installs them printed.
test-terminals: program
	@tools/install-deps terminals
	tests/terminals/run $(BUILD)/talvexor

bench:
	@tools/install-deps bench
	./bench/run

exhaustive:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target exhaustive_format
	./$(BUILD)/exhaustive_format

# The Windows program alone: $(WINDOWS_BUILD)/talvexor.exe (needs MinGW-w64 only).
windows:
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target talvexor

# The Windows build's unit tests under wine, and its runs in wineconsole beside the host program.
windows-test: program
	@tools/install-deps windows
	$(WINDOWS_CONFIGURE)
	$(WINE_ENV) wineboot -i
	$(WINE_ENV) cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cd $(WINDOWS_BUILD) && $(WINE_ENV) ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
