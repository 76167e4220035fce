# make run      - build the program and start the dialogue
# make test     - install what a fresh machine lacks, build with sanitizers, run every test
# make package  - the Debian package, build/morvandelquistor_<version>_amd64.deb
# make package-arm64 - the same for 64-bit ARM, build-aarch64/morvandelquistor_<version>_arm64.deb
# make bench    - build optimised and run the benchmarks
# make windows  - cross-compile the Windows executables (MinGW-w64):
#                 build-win64/morvandelquistor.exe and build-win32/morvandelquistor.exe
# make windows-package - the Windows archives, build-win64/morvandelquistor-<version>-windows-x64.zip
#                 and build-win32/morvandelquistor-<version>-windows-x86.zip
# make format   - format the C++ sources (make test checks them)
#
# Each build is a CMake preset (CMakePresets.json): release (build/), bench
# (build/), asan-ubsan (build-test/), debug (build-debug/), windows-x64
# (build-win64/), windows-x86 (build-win32/), linux-i686 (build-i686/),
# linux-aarch64 (build-aarch64/).

BUILD := build
JOBS  ?= $(shell nproc)
# What `make windows` needs, and what `make test` needs (the Windows tests
# run under Wine, their unit tests built from GoogleTest's sources).
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix file
# The Linux cross builds (i686, AArch64): Debian's cross compilers (which
# cannot be installed beside g++-multilib) and qemu's user-mode emulators.
CROSS_PACKAGES := g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user-static libc6-i386 \
                  lib32stdc++6
APT_PACKAGES := python3-pexpect python3-mpmath python3-iapws tmux cups cups-client cups-bsd \
                cups-filters poppler-utils lintian librsvg2-bin libxml2-utils python3-pil \
                fonts-dejavu-core \
                man-db groff dpkg-dev clang-format locales wine wine64 googletest \
                $(CROSS_PACKAGES) $(WINDOWS_PACKAGES)
SOURCES = $(shell git ls-files '*.cc' '*.h')

.PHONY: all run test deps windows-deps package package-arm64 arm64-deps windows windows-package bench format format-check clean

all: $(BUILD)/morvandelquistor

$(BUILD)/morvandelquistor: FORCE
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target morvandelquistor

run: $(BUILD)/morvandelquistor
	./$(BUILD)/morvandelquistor

# Installs with apt-get those of the Debian packages $(1) that are missing.
install_missing = missing=""; for p in $(1); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

deps:
	@$(call install_missing,$(APT_PACKAGES))
	@# The Japanese manual page is chosen and shown under a Japanese locale,
	@# listed in /etc/locale.gen so that it lasts: a locale made by localedef
	@# alone is lost when a package install regenerates the locale archive.
	@grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || \
	  { echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen >/dev/null; }
	@locale -a | grep -qix 'ja_JP.utf8' || locale-gen >/dev/null

package: $(BUILD)/morvandelquistor
	cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/morvandelquistor_*.deb

# The arm64 package, from the AArch64 cross build.
package-arm64: arm64-deps
	cmake --preset linux-aarch64 >/dev/null
	cmake --build --preset linux-aarch64 -j $(JOBS) --target morvandelquistor
	cd build-aarch64 && cpack -G DEB >/dev/null
	@ls build-aarch64/morvandelquistor_*_arm64.deb

# What the cross builds need besides their compilers: the target's iconv
# modules for the programs under qemu (cmake/fetch-gconv.sh).
arm64-deps:
	@$(call install_missing,$(CROSS_PACKAGES))
	@cmake/fetch-gconv.sh arm64 build-aarch64/gconv

# Both Windows executables, statically linked; `file` must call them a
# 64-bit and a 32-bit console program.
windows-deps:
	@$(call install_missing,$(WINDOWS_PACKAGES))

windows: windows-deps
	cmake --preset windows-x64 >/dev/null
	cmake --build --preset windows-x64 -j $(JOBS) --target morvandelquistor
	cmake --preset windows-x86 >/dev/null
	cmake --build --preset windows-x86 -j $(JOBS) --target morvandelquistor
	file build-win64/morvandelquistor.exe | grep -q 'PE32+ executable (console) x86-64'
	file build-win32/morvandelquistor.exe | grep -q 'PE32 executable (console) Intel 80386'
	@file build-win64/morvandelquistor.exe build-win32/morvandelquistor.exe

# The Windows archives, each the executable, README.txt and LICENSE.txt in a
# folder of the archive's name.
windows-package: windows
	cd build-win64 && cpack -G ZIP >/dev/null
	cd build-win32 && cpack -G ZIP >/dev/null
	@ls build-win64/morvandelquistor-*-windows-x64.zip build-win32/morvandelquistor-*-windows-x86.zip

# The packaging test checks the package that `package` made. The Windows
# end-to-end tests compare with the Linux build's pressures (build-test/), so
# they run after it.
test: deps format-check package windows-package package-arm64
	cmake --preset asan-ubsan >/dev/null
	cmake --build --preset asan-ubsan -j $(JOBS)
	MORV_REQUIRE_PACKAGE=1 ctest --preset asan-ubsan -j $(JOBS)
	cmake --build --preset windows-x64 -j $(JOBS)
	MORV_REQUIRE_PACKAGE=1 ctest --preset windows-x64 -j $(JOBS)
	@# The 32-bit code and the AArch64 build, run under qemu's user-mode emulator.
	cmake --preset linux-i686 >/dev/null
	cmake --build --preset linux-i686 -j $(JOBS)
	ctest --preset linux-i686
	cmake --build --preset linux-aarch64 -j $(JOBS)
	ctest --preset linux-aarch64 -j $(JOBS)

bench:
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	bench/run_all

format:
	clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES) && echo "format-check: the C++ sources are formatted"

clean:
	rm -rf $(BUILD) build-test build-debug build-win64 build-win32 build-i686 build-aarch64

FORCE:
