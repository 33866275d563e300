# Two entry points for a fresh Debian 12 machine:
#   make run    — install what is needed, build, and run the screensaver
#                 (with no display it renders 300 frames headless, printing its progress, and
#                 writes 302 screenshots to captures/: the loading picture twice, then the frames)
#   make check  — install what is needed, build with sanitizers, run every test
#   make install — build and install (PREFIX=/usr/local by default; DESTDIR is honoured)
#   make package — build the Debian package (build/tarnwick3d_<version>_<arch>.deb)
# and for CI:
#   make check-release  — the same tests built by GCC with optimisation (Release, no fuzzers)
#   make check-softpipe — the check build's tests again on Mesa's softpipe rasteriser
#   make check-package  — the release build's Debian package installed, run and purged (as root)
JOBS ?= $(shell nproc)
CAPTURE_DIR ?= captures

PREFIX ?= /usr/local

.PHONY: run check check-release check-softpipe check-package deps build build-check build-release fuzz bench clean install package

deps:
	./scripts/install-deps

# The program alone: no tests and no benchmarks (`make bench` builds those in a tree of their own).
build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build build -j $(JOBS)

run: build
	./scripts/run-saver build/tarnwick3d $(CAPTURE_DIR)

install: build
	cmake --install build --prefix $(PREFIX)

# The package installs under /usr whatever PREFIX is.
package: build
	cd build && cpack -G DEB

build-check: deps
	CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTARNWICK_SANITIZE=ON -DTARNWICK_FUZZ=ON -DTARNWICK_BENCH=OFF -DTARNWICK_WERROR=ON
	cmake --build build-check -j $(JOBS)

# GCC, optimised: other evaluation orders, other allocations, other warnings. The benchmarks are
# built (not run) so that they stay warning-free too; the fuzzers need clang.
build-release: deps
	CC=gcc CXX=g++ cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTARNWICK_SANITIZE=OFF -DTARNWICK_FUZZ=OFF -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=ON
	cmake --build build-release -j $(JOBS)

# The tests' environment: headless drivers, leak suppressions for system libraries.
TEST_ENV = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

check: build-check
	cd build-check && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

check-release: build-release
	cd build-release && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# Pixel coverage and precision differ between GL rasterisers: the tests that draw on the real
# device must hold on both of Mesa's. Softpipe draws the whole scene at seconds per frame, so the
# runs of the executable stay on llvmpipe.
SOFTPIPE_TESTS = d3d8_tests d3d8_vertex_shader_tests d3d8_frame_pacer_tests gfx_tests gfx_overlay_tests \
  landscape_device_tests landscape_water_device_tests assets_model_tests
check-softpipe: build-check
	cd build-check/tests && for t in $(SOFTPIPE_TESTS); do \
	  echo "== $$t on softpipe"; GALLIUM_DRIVER=softpipe $(TEST_ENV) ./$$t --gtest_brief=1 || exit 1; done

# The release build's Debian package installed on this system by apt (its dependencies from the
# archive), run, and purged again; for CI, whose machine is thrown away afterwards.
check-package: build-release
	cd build-release && cpack -G DEB
	apt-get install -y -q --no-install-recommends ./build-release/tarnwick3d_*.deb
	tarnwick3d --version
	test -x /usr/libexec/xscreensaver/tarnwick3d
	dpkg --purge tarnwick3d
	! test -e /usr/libexec/xscreensaver/tarnwick3d && ! test -e /usr/bin/tarnwick3d

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./scripts/run-benchmarks build-bench

clean:
	rm -rf build build-check build-release build-bench
