# A thin layer over CMake and CTest. Every target runs the configure step again (quick once the
# build folder exists), so that a configure that failed, or a package installed since the last
# one, is taken up without `make clean`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

.PHONY: all build program run test test-terminals bench exhaustive clean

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

clean:
	rm -rf $(BUILD)
