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

# The packages of the version, one target each, into $(PACKAGE_DIR) with SHA256SUMS over them
# (packaging/make-packages): each gets only the tools it needs. The Linux ones carry the static
# program, built under $(PACKAGE_DIR); the Windows zip reuses $(WINDOWS_BUILD) where it exists.
PACKAGE_DIR ?= build-package
MAKE_PACKAGES = JOBS=$(JOBS) WINDOWS_BUILD=$(WINDOWS_BUILD) WEB_SITE=$(WEB_BUILD)/site \
	packaging/make-packages $(PACKAGE_DIR)

.PHONY: all build program run test unit tidy test-terminals bench exhaustive windows windows-test \
	web web-test web-bench deb deb-arm64 rpm rpm-aarch64 linux-tarball linux-tarball-aarch64 \
	windows-zip web-zip tarball package package-test clean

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

# The static checks of .clang-tidy over every source the builds compile (the host's, and the
# Windows and browser builds' own, through their compile databases: tools/tidy): an error fails,
# the size and complexity guides are printed for a maintainer to read.
CLANG_TIDY ?= $(firstword $(shell command -v clang-tidy clang-tidy-14 clang-tidy-15 clang-tidy-16 2>/dev/null))
RUN_CLANG_TIDY ?= $(firstword $(shell command -v run-clang-tidy run-clang-tidy-14 run-clang-tidy-15 run-clang-tidy-16 2>/dev/null))
tidy: build
	@tools/install-deps tidy
	CLANG_TIDY=$(CLANG_TIDY) RUN_CLANG_TIDY=$(RUN_CLANG_TIDY) JOBS=$(JOBS) \
	  WINDOWS_CONFIGURE='$(WINDOWS_CONFIGURE)' WEB_CONFIGURE='$(WEB_CONFIGURE)' \
	  tools/tidy $(BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)

# The program in real terminals: xterm, rxvt-unicode, kitty, alacritty, xfce4-terminal, konsole,
# st, mlterm, qterminal and cool-retro-term on a virtual X display, GNU screen inside tmux and
# inside xterm. Their packages are installed first, or the command that installs them printed.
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

# The browser build, with Emscripten: $(WEB_BUILD)/site is the whole site, for any static server.
WEB_BUILD ?= build-web
WEB_CONFIGURE = cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake -DTALVEXOR_BENCH=OFF \
	-DTALVEXOR_HOST_PROGRAM=$(abspath $(BUILD))/talvexor $(CMAKE_FLAGS)

web:
	@tools/install-deps web-build
	$(WEB_CONFIGURE)
	cmake --build $(WEB_BUILD) -j $(JOBS) --target web_site

# The unit tests under node, and the page in headless Chromium beside the host program in tmux.
web-test: program
	@tools/install-deps web
	$(WEB_CONFIGURE)
	cmake --build $(WEB_BUILD) -j $(JOBS)
	cd $(WEB_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The browser build's figures: sizes, first frame (and offline), key to echo, wake-ups while
# idle, a 1 MB paste, memory over 1,000 runs.
web-bench: web
	node bench/web_page.mjs $(WEB_BUILD)/site

# talvexor_VERSION_amd64.deb: on a fresh Debian, only lintian beyond the compiler.
deb:
	@tools/install-deps deb
	$(MAKE_PACKAGES) deb-amd64

deb-arm64:
	@tools/install-deps deb cross-aarch64
	$(MAKE_PACKAGES) deb-arm64

# talvexor-VERSION-1.x86_64.rpm, by Debian's rpmbuild, checked by rpmlint.
rpm:
	@tools/install-deps rpm
	$(MAKE_PACKAGES) rpm-x86_64

rpm-aarch64:
	@tools/install-deps rpm cross-aarch64
	$(MAKE_PACKAGES) rpm-aarch64

# talvexor-VERSION-linux-x86_64.tar.gz: the static program, its page, a README, the licence.
linux-tarball:
	$(MAKE_PACKAGES) linux-x86_64

linux-tarball-aarch64:
	@tools/install-deps cross-aarch64
	$(MAKE_PACKAGES) linux-aarch64

windows-zip:
	@tools/install-deps windows-zip zip
	$(MAKE_PACKAGES) windows

web-zip: web
	@tools/install-deps zip
	$(MAKE_PACKAGES) web

# talvexor-VERSION.tar.gz: the source of HEAD, by git archive.
tarball:
	$(MAKE_PACKAGES) source

# Every package of the version.
package: web
	@tools/install-deps deb rpm cross-aarch64 windows-zip zip
	$(MAKE_PACKAGES) deb-amd64 deb-arm64 rpm-x86_64 rpm-aarch64 linux-x86_64 linux-aarch64 \
		windows web source

# The packages installed and run as their users do (packaging/test-packages): the Debian ones
# in fresh minimal Debian 11, 12 and 13 roots (made once, kept in $(PACKAGE_DIR)/root-cache),
# the RPMs by rpm into empty roots, the Linux tarballs' program in an empty root and under
# qemu-aarch64, the Windows zip under wine, the source built by the README's two commands.
# Needs root.
package-test: package
	@tools/install-deps package
	JOBS=$(JOBS) timeout --kill-after=60 3000 packaging/test-packages $(PACKAGE_DIR) \
		$(abspath $(WINDOWS_BUILD))/wineprefix

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WEB_BUILD) $(PACKAGE_DIR)
