# kettochi: `make run` builds and starts the program, `make test` builds and
# runs every test. What they need is installed the first time (on Debian) and
# checked again only when tools/install-deps.sh changes.

BUILD       ?= build
ASAN_BUILD  ?= build-asan
CLANG_BUILD ?= build-clang
BENCH_BUILD ?= build-bench
FUZZ_BUILD  ?= build-fuzz
WASM_BUILD  ?= build-wasm
MINGW_BUILD ?= build-windows
STATIC_BUILD ?= build-static
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
VERSION     := $(shell sed -n 's/^project.kettochi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# Warnings are errors in CI, which also builds and tests with clang++.
ifeq ($(CI),true)
CMAKE_FLAGS ?= -DKETTOCHI_WERROR=ON
else
CMAKE_FLAGS ?=
endif

.PHONY: all build program run test deps test-deps clean install uninstall package package-check bench windows windows-test

all: build

# What the build needs, and what the tests need, each checked once: the stamp
# files say the check passed, and are older than the script once it changes.
DEPS_STAMP      = $(BUILD)/.deps-build
TEST_DEPS_STAMP = $(BUILD)/.deps-test

$(DEPS_STAMP): tools/install-deps.sh
	@sh tools/install-deps.sh
	@mkdir -p $(@D) && touch $@

$(TEST_DEPS_STAMP): tools/install-deps.sh
	@sh tools/install-deps.sh --test
	@mkdir -p $(@D) && touch $@

# The same checks, now.
deps:
	@sh tools/install-deps.sh

test-deps:
	@sh tools/install-deps.sh --test

# The program's build. A fresh one has no tests (nor needs GoogleTest);
# `make test` turns them on.
$(BUILD)/build.ninja: | $(DEPS_STAMP)
	cmake -S . -B $(BUILD) -G Ninja -DKETTOCHI_TESTS=OFF $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program alone.
program: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kettochi

run: program
	./$(BUILD)/kettochi

$(ASAN_BUILD)/build.ninja: | $(TEST_DEPS_STAMP)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKETTOCHI_SANITIZE=ON $(CMAKE_FLAGS)

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# optimised build's tests, the cross builds, the Debian package, a short
# fuzzing run, then the real binary in tmux.
test: $(TEST_DEPS_STAMP) $(BUILD)/build.ninja $(ASAN_BUILD)/build.ninja
	@grep -q '^KETTOCHI_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DKETTOCHI_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifeq ($(CI),true)
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)
endif
	$(MAKE) cross
	$(MAKE) windows-test
	$(MAKE) package-check
	$(MAKE) fuzz-short
	$(MAKE) web-test
	sh e2e/run.sh $(BUILD)/kettochi

# The portable core for WebAssembly (wasm32-wasi) and for Windows
# (x86_64-w64-mingw32), by the toolchain files in cmake/, with no program run
# on the build machine; then the WebAssembly session under Node must write
# the native build's bytes (tools/cross-check.sh). Only what that needs is
# built: the core and session_stream.
.PHONY: cross
WASM_CONFIGURE = cmake -S . -B $(WASM_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake $(CMAKE_FLAGS)
$(WASM_BUILD)/build.ninja: | $(TEST_DEPS_STAMP)
	$(WASM_CONFIGURE)

# The Windows console edition, cross-built with MinGW-w64 into $(MINGW_BUILD):
# kettochi.exe (static: no DLL beside it) and the zip a Windows user
# downloads, with the exe, README.txt in Japanese and English, and
# LICENSE.txt. A fresh build has no tests; `make windows-test` (part of
# `make test`) turns them on and runs them under wine.
WINDOWS_DEPS_STAMP = $(MINGW_BUILD)/.deps-windows

$(WINDOWS_DEPS_STAMP): tools/install-deps.sh
	@sh tools/install-deps.sh --windows
	@mkdir -p $(@D) && touch $@

$(MINGW_BUILD)/build.ninja: | $(WINDOWS_DEPS_STAMP)
	cmake -S . -B $(MINGW_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake \
	  -DKETTOCHI_TESTS=OFF "-DCMAKE_CROSSCOMPILING_EMULATOR=sh;$(CURDIR)/hosts/windows/wine.sh" $(CMAKE_FLAGS)

windows: $(MINGW_BUILD)/build.ninja
	cmake --build $(MINGW_BUILD) -j $(JOBS) --target kettochi windows-zip

# The core's unit tests and the Windows host's, cross-built and run under
# wine; then the exe under wine against the Linux program on pipes, for every
# whole-session key script of the tests (hosts/windows/wine_check.py). The first
# run of wine makes its prefix, $(MINGW_BUILD)/wineprefix.
windows-test: $(TEST_DEPS_STAMP) $(BUILD)/build.ninja $(MINGW_BUILD)/build.ninja
	@grep -q '^KETTOCHI_TESTS:BOOL=ON$$' $(MINGW_BUILD)/CMakeCache.txt || cmake -S . -B $(MINGW_BUILD) -DKETTOCHI_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target kettochi
	cmake --build $(MINGW_BUILD) -j $(JOBS)
	@sh hosts/windows/wine.sh $(MINGW_BUILD)/kettochi.exe --version >/dev/null 2>&1
	cd $(MINGW_BUILD) && ctest --output-on-failure -j $(JOBS)
	python3 hosts/windows/wine_check.py $(BUILD)/kettochi $(MINGW_BUILD)/kettochi.exe \
	  $(MINGW_BUILD)/kettochi-$(VERSION)-windows-x64.zip

cross: $(BUILD)/build.ninja $(WASM_BUILD)/build.ninja $(MINGW_BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target session_stream
	cmake --build $(WASM_BUILD) -j $(JOBS) --target session_stream
	cmake --build $(MINGW_BUILD) -j $(JOBS) --target session_stream
	sh tools/cross-check.sh $(BUILD)/session_stream $(WASM_BUILD)/session_stream.wasm

# The web page (web/): `web` builds $(WEB_OUT)/, the page for any static file
# host, and $(WEB_OUT)/kettochi.html, the same page in one file to open from
# disk; `serve` serves $(WEB_OUT)/ on this machine (SERVE_HOST=0.0.0.0: to
# the home network too), compressed, and prints the address;
# `web-test` (run by `test`) tries both editions in Chromium, on a desktop
# and on a phone, with no network after a first visit, the table of
# web/test/engines/ in Chromium, Firefox ESR and WebKitGTK, and the module
# under Node against the native program. xterm.js, playwright-core,
# puppeteer-core and axe-core come from web/package-lock.json (npm ci); no
# browser is ever downloaded.
WEB_OUT       ?= $(BUILD)/web
WEB_TEST_JOBS ?= 4
# The longest walks through the program first, so that they run side by side.
WEB_LONG_TESTS = $(wildcard web/test/engine-*.test.mjs) web/test/phone.test.mjs $(wildcard web/test/quiz-*.test.mjs)
WEB_TESTS      = $(WEB_LONG_TESTS) $(filter-out $(WEB_LONG_TESTS),$(wildcard web/test/*.test.mjs))
SERVE_PORT    ?= 8080
# 0.0.0.0 serves the page to the home network too.
SERVE_HOST    ?= 127.0.0.1
.PHONY: web web-deps serve web-test web-bench web-screenshots

WEB_DEPS_STAMP = $(BUILD)/.deps-web

$(WEB_DEPS_STAMP): tools/install-deps.sh
	@sh tools/install-deps.sh --web
	@mkdir -p $(@D) && touch $@

web-deps:
	@sh tools/install-deps.sh --web

web/node_modules/.package-lock.json: web/package.json web/package-lock.json | $(WEB_DEPS_STAMP)
	cd web && PUPPETEER_SKIP_DOWNLOAD=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund

web: $(WEB_DEPS_STAMP) $(BUILD)/build.ninja web/node_modules/.package-lock.json
	@[ -f $(WASM_BUILD)/build.ninja ] || $(WASM_CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target page_facts
	cmake --build $(WASM_BUILD) -j $(JOBS) --target web-module
	node web/tools/build.mjs --module $(WASM_BUILD)/web-host/kettochi.wasm --facts $(BUILD)/web-host/page_facts --out $(WEB_OUT)

serve: web
	node web/tools/serve.mjs $(WEB_OUT) $(SERVE_PORT) $(SERVE_HOST)

# The tests' native tool needs the build with its tests.
web-test: $(TEST_DEPS_STAMP) web
	@grep -q '^KETTOCHI_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DKETTOCHI_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target session_screens
	KETTOCHI_BUILD=$(BUILD) node --test --test-concurrency=$(WEB_TEST_JOBS) $(WEB_TESTS)

# The page's figures in BENCHMARKS.md (in Chromium, and the first drawn menu
# in each engine), and its pictures in docs/screenshots/;
# neither is part of `test`.
web-bench: web
	node web/tools/bench.mjs $(WEB_OUT)
	node web/tools/bench-engines.mjs $(WEB_OUT)

web-screenshots: web
	node web/tools/screenshots.mjs $(WEB_OUT) docs/screenshots

# PREFIX=/usr/local by default; DESTDIR for staging.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what `make install` with the same PREFIX and DESTDIR put there: the
# files that an install into a scratch directory writes, then the program's
# documentation directory.
UNINSTALL_SCRATCH = $(abspath $(BUILD))/uninstall-scratch
uninstall: build
	@rm -rf $(UNINSTALL_SCRATCH)
	@DESTDIR=$(UNINSTALL_SCRATCH) cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null
	@cd $(UNINSTALL_SCRATCH) && find . ! -type d | sed 's|^\.||' | while IFS= read -r f; do \
	  if [ -e "$(DESTDIR)$$f" ]; then echo "rm $(DESTDIR)$$f"; rm -f "$(DESTDIR)$$f"; fi; \
	done
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/kettochi" 2>/dev/null || :
	@rm -rf $(UNINSTALL_SCRATCH)

# A Debian package of the optimised build, in build/.
package: build
	rm -f $(BUILD)/kettochi_*.deb
	cd $(BUILD) && cpack -G DEB

# The package as lintian sees it: no error and no warning (skipped, and said
# so, where lintian is not installed); and `make uninstall` removes every file
# that `make install` wrote.
package-check: package
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error,warning $(BUILD)/kettochi_*.deb && echo "lintian: no error or warning in the package"; \
	else \
	  echo "lintian is not installed: the Debian package is not checked"; \
	fi
	@scratch=$$(mktemp -d) && \
	  $(MAKE) -s install uninstall DESTDIR=$$scratch PREFIX=/usr >/dev/null && \
	  left=$$(cd $$scratch && find . ! -type d) && rm -rf $$scratch && \
	  if [ -n "$$left" ]; then echo "make uninstall left:" $$left; exit 1; fi && \
	  echo "make uninstall removed what make install wrote"

# Benchmarks: figures, never pass or fail (see BENCHMARKS.md). They need
# Google Benchmark, which the other targets do not.
bench:
	@sh tools/install-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKETTOCHI_BENCH=ON -DKETTOCHI_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run.py $(BENCH_BUILD)

# The Windows edition's figures beside the Linux program's, under wine (see
# BENCHMARKS.md); wine's, never pass or fail.
.PHONY: bench-windows
# The Linux program with its C++ runtime linked in ($(STATIC_BUILD)), as the
# exe has it (the C library shared, as the exe's msvcrt.dll is), for the sizes.
bench-windows: windows program
	cmake -S . -B $(STATIC_BUILD) -G Ninja -DKETTOCHI_TESTS=OFF "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc" $(CMAKE_FLAGS)
	cmake --build $(STATIC_BUILD) -j $(JOBS) --target kettochi
	python3 hosts/windows/bench.py $(BUILD)/kettochi $(MINGW_BUILD)/kettochi.exe $(MINGW_BUILD)/kettochi-$(VERSION)-windows-x64.zip \
	  $(STATIC_BUILD)/kettochi

# Writes the Shift-JIS table, core/console/cp932_table.inc, again from this
# machine's iconv (the build itself never runs the generator).
.PHONY: cp932-table
cp932-table: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target cp932-table

# Pictures of the screens in xterm under Xvfb, into docs/screenshots/; not
# part of `test`.
.PHONY: screenshots
screenshots: build
	sh tools/screenshots.sh $(BUILD)/kettochi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WASM_BUILD) $(MINGW_BUILD) $(STATIC_BUILD) web/node_modules

# Fuzzing with libFuzzer (clang++): the translation for every host encoding
# over any byte stream and the whole program over any keys. `fuzz` runs each fuzzer FUZZ_SECONDS,
# `fuzz-short` (run by `test`) FUZZ_SHORT_SECONDS, from the seeds in
# fuzz/corpus; see fuzz/run.sh.
FUZZ_SECONDS       ?= 600
FUZZ_SHORT_SECONDS ?= 20
.PHONY: fuzz fuzz-short fuzz-build

$(FUZZ_BUILD)/build.ninja: | $(TEST_DEPS_STAMP)
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETTOCHI_FUZZ=ON -DKETTOCHI_TESTS=OFF $(CMAKE_FLAGS)

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_translation fuzz_program fuzz_driver

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)
