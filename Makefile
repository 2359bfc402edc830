# kettochi: `make run` builds and starts the program, `make test` builds and
# runs every test, `make check` is the unit tests' fast loop. Each target is a
# thin wrapper over a preset of CMakePresets.json (`cmake --preset X`, `cmake
# --build --preset X`, `ctest --preset X`); the build folders are the
# presets' binaryDir. What `make run`, `make test` and the developers'
# targets need is installed the first time (on Debian, through `make deps`)
# and checked again only when tools/install-deps.sh changes; `make build`,
# `make install` and `make package` install nothing: they say what is
# missing and how to get it.

# The presets' build folders (CMakePresets.json's binaryDir: change them there).
BUILD       := build
ASAN_BUILD  := build-asan
CLANG_BUILD := build-clang
BENCH_BUILD := build-bench
FUZZ_BUILD  := build-fuzz
WASM_BUILD  := build-wasm
MINGW_BUILD := build-windows
STATIC_BUILD := build-static
# The build's job count: CMAKE_BUILD_PARALLEL_LEVEL where it is set, as CMake
# itself takes it, else one a processor.
JOBS        ?= $(or $(CMAKE_BUILD_PARALLEL_LEVEL),$(shell nproc 2>/dev/null || echo 2))
VERSION     := $(shell sed -n 's/^project.kettochi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# Warnings are errors in CI, which also builds and tests with clang++.
ifeq ($(CI),true)
CMAKE_FLAGS ?= -DKETTOCHI_WERROR=ON
else
CMAKE_FLAGS ?=
endif
# The publisher's settings (README.md, "Publishing it"): the project's page
# and the Debian package's maintainer, passed to every configure, even
# empty, so that no earlier value stays in a build folder.
KETTOCHI_HOMEPAGE   ?=
KETTOCHI_MAINTAINER ?=
SETTINGS = -DKETTOCHI_HOMEPAGE:STRING='$(KETTOCHI_HOMEPAGE)' -DKETTOCHI_MAINTAINER:STRING='$(KETTOCHI_MAINTAINER)'
# cmake --preset X, with this run's flags.
CONFIGURE = cmake $(CMAKE_FLAGS) $(SETTINGS) --preset
# Whether DIR was configured with this run's settings.
same_settings = grep -qsxF 'KETTOCHI_HOMEPAGE:STRING=$(KETTOCHI_HOMEPAGE)' $(1)/CMakeCache.txt && \
  grep -qsxF 'KETTOCHI_MAINTAINER:STRING=$(KETTOCHI_MAINTAINER)' $(1)/CMakeCache.txt
# Configures DIR by PRESET (with FLAGS) unless it is, with this run's
# settings: `$(call configured,DIR,PRESET[,FLAGS])`.
configured = @$(call same_settings,$(1)) && [ -f $(1)/build.ninja ] || $(CONFIGURE) $(2) $(3)
# The same, with the build's tests on: `$(call with_tests,DIR,PRESET)`.
with_tests = @$(call same_settings,$(1)) && grep -qs '^BUILD_TESTING:BOOL=ON$$' $(1)/CMakeCache.txt || \
  $(CONFIGURE) $(2) -DBUILD_TESTING=ON
BUILD_PRESET = cmake --build -j $(JOBS) --preset
TEST_PRESET  = ctest -j $(JOBS) --preset

.PHONY: all help build check program run test deps test-deps node-check clean install uninstall package package-check bench windows windows-test release release-check

all: build

# The targets, one line each.
help:
	@echo "make run            build the program and start it in this terminal"
	@echo "make check          the release build and its unit tests, but the slow ones: the fast loop"
	@echo "make test           every test: sanitizers, cross builds, wine, the page in three engines, the package"
	@echo "make build          the program (build/kettochi), installing nothing"
	@echo "make install        the program and its manual pages into PREFIX (/usr/local); make uninstall removes them"
	@echo "make package        the Debian package, build-package/kettochi_*.deb, as Debian builds its own"
	@echo "make package-check  the package through lintian, and the end-to-end tests on its program"
	@echo "make web            the page, build/web/ and the one-file build/web/kettochi.html"
	@echo "make serve          the page on this machine, http://127.0.0.1:8080/ (SERVE_PORT, SERVE_HOST)"
	@echo "make web-test       the page's tests in Chromium, Firefox ESR and WebKitGTK"
	@echo "make windows        the Windows edition and its zip, build-windows/kettochi-$(VERSION)-windows-x64.zip"
	@echo "make windows-test   the Windows edition's tests under wine, and the zip's page in Chromium"
	@echo "make cross          the core for WebAssembly and Windows, checked against the native build"
	@echo "make release        dist/: the page, the zip, the .deb, the sources, SHA256SUMS, RELEASE.txt"
	@echo "make release-check  two releases from two clones in other folders, byte for byte the same"
	@echo "make deps           install what building needs (DEPS=--test and so on: tools/install-deps.sh)"
	@echo "make fuzz           the fuzzers, FUZZ_SECONDS each; make fuzz-short is test's short run"
	@echo "make bench          the figures of BENCHMARKS.md; make web-bench, make bench-windows the others'"
	@echo "make screenshots    the pictures of docs/screenshots/ in xterm (needs xterm: installs nothing)"
	@echo "make clean          remove the build folders"
	@echo "Settings: JOBS=N, KETTOCHI_HOMEPAGE=https://..., KETTOCHI_MAINTAINER='Name <mail>' (README.md)"

# What a target needs, installed through `make deps` (DEPS: the modes of
# tools/install-deps.sh, --unit, --test, --web, --windows, --bench, --fuzz,
# --screenshots; none: what building needs), each checked once: the stamp
# files say the check passed, and are older than the script once it changes.
DEPS ?=
deps:
	@sh tools/install-deps.sh $(DEPS)

test-deps:
	@$(MAKE) --no-print-directory deps DEPS=--test

# Node.js 20 or later wherever Node is needed, checked at every run (an old
# node first on PATH stops it before anything is built); a node not yet
# installed is installed by the deps.
node-check:
	@sh tools/install-deps.sh --node

DEPS_STAMP      = $(BUILD)/.deps-build
TEST_DEPS_STAMP = $(BUILD)/.deps-test
UNIT_DEPS_STAMP = $(BUILD)/.deps-unit

$(DEPS_STAMP): tools/install-deps.sh
	@$(MAKE) --no-print-directory deps
	@mkdir -p $(@D) && touch $@

$(TEST_DEPS_STAMP): tools/install-deps.sh | node-check
	@$(MAKE) --no-print-directory deps DEPS=--test
	@mkdir -p $(@D) && touch $@

$(UNIT_DEPS_STAMP): tools/install-deps.sh
	@$(MAKE) --no-print-directory deps DEPS=--unit
	@mkdir -p $(@D) && touch $@

# The program's build (the release preset), installing nothing: where
# something is missing, it says what and how to get it. Its tests come with
# it where GoogleTest is installed; `make test` and `make check` turn them on.
build:
	@sh tools/install-deps.sh --check
	$(call configured,$(BUILD),release)
	$(BUILD_PRESET) release

# The program alone, installing what building needs.
program: $(DEPS_STAMP)
	$(call configured,$(BUILD),release)
	$(BUILD_PRESET) release --target kettochi

run: program
	./$(BUILD)/kettochi

# The fast loop: the release build with its unit tests, and those tests but
# the slow ones (label slow: the real binary under a pseudo-terminal); the
# sanitizers, the cross builds, the page and the end-to-end tests are
# `make test`'s.
check: $(UNIT_DEPS_STAMP)
	$(call with_tests,$(BUILD),release)
	$(BUILD_PRESET) release
	$(TEST_PRESET) check

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# optimised build's tests, the cross builds, the Debian package, a short
# fuzzing run, then the real binary in tmux.
test: node-check $(TEST_DEPS_STAMP)
	$(call with_tests,$(BUILD),release)
	$(call configured,$(ASAN_BUILD),asan)
	$(BUILD_PRESET) release
	$(BUILD_PRESET) asan
	$(TEST_PRESET) asan
	$(TEST_PRESET) release
ifeq ($(CI),true)
	$(call configured,$(CLANG_BUILD),clang)
	$(BUILD_PRESET) clang
	$(TEST_PRESET) clang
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
$(WASM_BUILD)/build.ninja: | $(TEST_DEPS_STAMP)
	$(CONFIGURE) wasm

# The Windows console edition, cross-built with MinGW-w64 into $(MINGW_BUILD):
# kettochi.exe (static: no DLL beside it) and the zip a Windows user
# downloads, with the exe, README.txt in Japanese and English, and
# LICENSE.txt. A fresh build has no tests; `make windows-test` (part of
# `make test`) turns them on and runs them under wine.
WINDOWS_DEPS_STAMP = $(MINGW_BUILD)/.deps-windows

$(WINDOWS_DEPS_STAMP): tools/install-deps.sh
	@$(MAKE) --no-print-directory deps DEPS=--windows
	@mkdir -p $(@D) && touch $@

# The zip holds the one-file page of `make web`.
WINDOWS_FLAGS = -DKETTOCHI_PAGE=$(abspath $(WEB_OUT))/kettochi.html

$(MINGW_BUILD)/build.ninja: | $(WINDOWS_DEPS_STAMP)
	$(CONFIGURE) windows $(WINDOWS_FLAGS)

windows: $(MINGW_BUILD)/build.ninja web
	$(call configured,$(MINGW_BUILD),windows,$(WINDOWS_FLAGS))
	$(BUILD_PRESET) windows --target kettochi windows-zip

# The core's unit tests and the Windows host's, cross-built and run under
# wine; then the exe under wine against the Linux program on pipes, for every
# whole-session key script of the tests (hosts/windows/wine_check.py), and
# the zip's one-file page opened from disk in Chromium with no network. The
# first run of wine makes its prefix, $(MINGW_BUILD)/wineprefix.
windows-test: $(TEST_DEPS_STAMP) $(WINDOWS_DEPS_STAMP) web
	$(call with_tests,$(BUILD),release)
	$(call configured,$(MINGW_BUILD),windows,$(WINDOWS_FLAGS))
	$(call with_tests,$(MINGW_BUILD),windows $(WINDOWS_FLAGS))
	$(BUILD_PRESET) release --target kettochi session_screens session_stream
	$(BUILD_PRESET) windows
	@sh hosts/windows/wine.sh $(MINGW_BUILD)/kettochi.exe --version >/dev/null 2>&1
	$(TEST_PRESET) windows
	python3 hosts/windows/wine_check.py $(BUILD)/kettochi $(MINGW_BUILD)/kettochi.exe \
	  $(MINGW_BUILD)/kettochi-$(VERSION)-windows-x64.zip
	KETTOCHI_BUILD=$(BUILD) KETTOCHI_ZIP=$(MINGW_BUILD)/kettochi-$(VERSION)-windows-x64.zip \
	  node --test web/test/windows-zip.test.mjs

cross: node-check $(TEST_DEPS_STAMP) $(WASM_BUILD)/build.ninja $(MINGW_BUILD)/build.ninja
	$(call configured,$(BUILD),release)
	$(BUILD_PRESET) release --target session_stream
	$(BUILD_PRESET) wasm --target session_stream
	$(BUILD_PRESET) windows --target session_stream
	sh tools/cross-check.sh $(BUILD)/session_stream $(WASM_BUILD)/session_stream.wasm

# The web page (web/): `web` builds $(WEB_OUT)/, the page for any static file
# host, and $(WEB_OUT)/kettochi.html, the same page in one file to open from
# disk; `serve` serves $(WEB_OUT)/ on this machine (SERVE_HOST=0.0.0.0: to
# the home network too), compressed, and prints the address;
# `web-test` (run by `test`) tries both editions in Chromium, on a desktop
# and on a phone, with no network after a first visit, the table of
# web/test/engines/ in Chromium, Firefox ESR and WebKitGTK, and the module
# under Node against the native program; after them, the readers' page heard
# through Orca, the screen reader (web/test/orca/). xterm.js, playwright-core,
# puppeteer-core and axe-core come from web/package-lock.json (npm ci); no
# browser is ever downloaded.
WEB_OUT       ?= $(BUILD)/web
WEB_TEST_JOBS ?= 4
# Each test of the page's is failed after five minutes, in ms.
WEB_TEST_TIMEOUT ?= 300000
# The longest walks through the program first, so that they run side by side.
WEB_LONG_TESTS = $(wildcard web/test/engine-*.test.mjs) web/test/phone.test.mjs $(wildcard web/test/quiz-*.test.mjs)
# The zip's page is tried by windows-test, which has the zip.
WEB_TESTS      = $(WEB_LONG_TESTS) $(filter-out $(WEB_LONG_TESTS) web/test/windows-zip.test.mjs,$(wildcard web/test/*.test.mjs))
SERVE_PORT    ?= 8080
# 0.0.0.0 serves the page to the home network too.
SERVE_HOST    ?= 127.0.0.1
.PHONY: web web-deps serve web-test web-bench web-audit web-screenshots

WEB_DEPS_STAMP = $(BUILD)/.deps-web

$(WEB_DEPS_STAMP): tools/install-deps.sh | node-check
	@$(MAKE) --no-print-directory deps DEPS=--web
	@mkdir -p $(@D) && touch $@

web-deps:
	@$(MAKE) --no-print-directory deps DEPS=--web

web/node_modules/.package-lock.json: web/package.json web/package-lock.json | $(WEB_DEPS_STAMP)
	cd web && PUPPETEER_SKIP_DOWNLOAD=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund

web: node-check $(WEB_DEPS_STAMP) web/node_modules/.package-lock.json
	$(call configured,$(BUILD),release)
	$(call configured,$(WASM_BUILD),wasm)
	$(BUILD_PRESET) release --target page_facts
	$(BUILD_PRESET) wasm --target web-module
	node web/tools/build.mjs --module $(WASM_BUILD)/web-host/kettochi.wasm --facts $(BUILD)/web-host/page_facts --out $(WEB_OUT) --test-out $(WEB_OUT)-test

serve: web
	node web/tools/serve.mjs $(WEB_OUT) $(SERVE_PORT) $(SERVE_HOST)

# The tests' native tool needs the build with its tests.
web-test: node-check $(TEST_DEPS_STAMP) web
	$(call with_tests,$(BUILD),release)
	$(BUILD_PRESET) release --target session_screens session_stream
	KETTOCHI_BUILD=$(BUILD) node --test --test-concurrency=$(WEB_TEST_JOBS) --test-timeout=$(WEB_TEST_TIMEOUT) $(WEB_TESTS)
	LC_ALL=C.UTF-8 KETTOCHI_BUILD=$(BUILD) node --test --test-timeout=$(WEB_TEST_TIMEOUT) web/test/orca/orca.test.mjs

# The page's figures in BENCHMARKS.md (in Chromium, and the first drawn menu
# in each engine), and its pictures in docs/screenshots/;
# neither is part of `test`.
web-bench: web
	node web/tools/bench.mjs $(WEB_OUT)
	node web/tools/bench-engines.mjs $(WEB_OUT)

# The page's Lighthouse scores (12.2.3, web/package.json), mobile and desktop,
# beside a page of one paragraph served the same way; figures, not a test:
# they move with the machine's load. AUDIT_RUNS audits of each page a preset.
AUDIT_RUNS ?= 3
web-audit: web
	node web/tools/audit.mjs $(WEB_OUT) $(AUDIT_RUNS)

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

# The Debian package, built as Debian builds its own: in $(PACKAGE_BUILD)
# (the package preset), with dpkg-buildflags' flags and every hardening it
# offers (PIE, the stack protector, _FORTIFY_SOURCE, RELRO, BIND_NOW), the
# program stripped. Installs nothing.
PACKAGE_BUILD := build-package
package:
	@sh tools/install-deps.sh --check
	@command -v dpkg-buildflags >/dev/null || { echo "not installed: dpkg-dev: sudo apt-get install dpkg-dev, or make deps DEPS=--test" >&2; exit 1; }
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all && \
	  $(CONFIGURE) package -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	$(BUILD_PRESET) package
	rm -f $(PACKAGE_BUILD)/kettochi_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The package as lintian sees it, pedantic and with the informational tags:
# no error, no warning and no hardening-no-* tag (skipped, and said so, where
# lintian is not installed); the end-to-end tests on the program it
# installs; and `make uninstall` removes every file that `make install` wrote.
package-check: package
	@if command -v lintian >/dev/null; then \
	  lintian -I --pedantic --fail-on error,warning $(PACKAGE_BUILD)/kettochi_*.deb > $(PACKAGE_BUILD)/lintian.txt; \
	  status=$$?; cat $(PACKAGE_BUILD)/lintian.txt; \
	  if grep -q 'hardening-no-' $(PACKAGE_BUILD)/lintian.txt; then echo "lintian: the program is not hardened"; exit 1; fi; \
	  [ $$status -eq 0 ] && echo "lintian: no error, warning or hardening-no-* tag in the package"; \
	else \
	  echo "lintian is not installed: the Debian package is not checked"; \
	fi
	@rm -rf $(PACKAGE_BUILD)/unpacked && dpkg-deb -x $(PACKAGE_BUILD)/kettochi_*.deb $(PACKAGE_BUILD)/unpacked
	$(call configured,$(BUILD),release)
	$(BUILD_PRESET) release --target session_stream
	KETTOCHI_SESSION_STREAM=$(abspath $(BUILD))/session_stream sh e2e/run.sh $(PACKAGE_BUILD)/unpacked/usr/bin/kettochi
	@scratch=$$(mktemp -d) && \
	  $(MAKE) -s install uninstall DESTDIR=$$scratch PREFIX=/usr >/dev/null && \
	  left=$$(cd $$scratch && find . ! -type d) && rm -rf $$scratch && \
	  if [ -n "$$left" ]; then echo "make uninstall left:" $$left; exit 1; fi && \
	  echo "make uninstall removed what make install wrote"

# A release in dist/, from a committed tree that passes `make check`
# (tools/release.sh): the page, the one-file page, the Windows zip, the
# .deb, the sources, SHA256SUMS and RELEASE.txt; the same bytes from any
# clone of the same commit. `release-check` makes it twice, from two clones
# in other folders, and compares.
release:
	@MAKE='$(MAKE)' JOBS='$(JOBS)' VERSION='$(VERSION)' KETTOCHI_HOMEPAGE='$(KETTOCHI_HOMEPAGE)' \
	  KETTOCHI_MAINTAINER='$(KETTOCHI_MAINTAINER)' sh tools/release.sh

release-check:
	@MAKE='$(MAKE)' JOBS='$(JOBS)' KETTOCHI_HOMEPAGE='$(KETTOCHI_HOMEPAGE)' \
	  KETTOCHI_MAINTAINER='$(KETTOCHI_MAINTAINER)' sh tools/release-check.sh

# Benchmarks: figures, never pass or fail (see BENCHMARKS.md). They need
# Google Benchmark, which the other targets do not.
bench:
	@$(MAKE) --no-print-directory deps DEPS=--bench
	$(CONFIGURE) bench
	$(BUILD_PRESET) bench
	python3 bench/run.py $(BENCH_BUILD)

# The Windows edition's figures beside the Linux program's, under wine (see
# BENCHMARKS.md); wine's, never pass or fail.
.PHONY: bench-windows
# The Linux program with its C++ runtime linked in ($(STATIC_BUILD)), as the
# exe has it (the C library shared, as the exe's msvcrt.dll is), for the sizes.
bench-windows: windows program
	$(CONFIGURE) static
	$(BUILD_PRESET) static --target kettochi
	$(BUILD_PRESET) release --target session_stream
	python3 hosts/windows/bench.py $(BUILD)/kettochi $(MINGW_BUILD)/kettochi.exe $(MINGW_BUILD)/kettochi-$(VERSION)-windows-x64.zip \
	  $(STATIC_BUILD)/kettochi

# Writes the Shift-JIS table, core/console/cp932_table.inc, again from this
# machine's iconv (the build itself never runs the generator).
.PHONY: cp932-table
cp932-table: $(DEPS_STAMP)
	$(call configured,$(BUILD),release)
	$(BUILD_PRESET) release --target cp932-table

# Pictures of the screens in xterm under Xvfb, into docs/screenshots/; not
# part of `test`.
.PHONY: screenshots
screenshots: program
	@sh tools/install-deps.sh --screenshots --check
	$(BUILD_PRESET) release --target session_stream
	sh tools/screenshots.sh $(BUILD)/kettochi

# The build folders; web/node_modules stays (npm ci puts it back only when
# web/package-lock.json changes).
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WASM_BUILD) $(MINGW_BUILD) $(STATIC_BUILD) $(PACKAGE_BUILD)

# Faults put in on purpose (testing/faults/, each a patch of one hunk): each
# applied in turn to a copy of the tree in $(FAULTS_BUILD)/ (the working tree
# is never touched), built, and the tests it names run; fails unless some
# test fails for every fault. FAULTS: some of the patches only. Not part of
# `test`.
FAULTS_BUILD := $(BUILD)/faults
FAULTS ?=
.PHONY: faults
faults: $(TEST_DEPS_STAMP) web/node_modules/.package-lock.json
	python3 testing/faults/run.py --jobs $(JOBS) --scratch $(FAULTS_BUILD) $(FAULTS)

# Fuzzing with libFuzzer (clang++): the translation for every host encoding
# over any byte stream and the whole program over any keys. `fuzz` runs each fuzzer FUZZ_SECONDS,
# `fuzz-short` (run by `test`) FUZZ_SHORT_SECONDS, from the seeds in
# fuzz/corpus; see fuzz/run.sh.
FUZZ_SECONDS       ?= 600
FUZZ_SHORT_SECONDS ?= 20
.PHONY: fuzz fuzz-short fuzz-build

FUZZ_DEPS_STAMP = $(FUZZ_BUILD)/.deps-fuzz

$(FUZZ_DEPS_STAMP): tools/install-deps.sh
	@$(MAKE) --no-print-directory deps DEPS=--fuzz
	@mkdir -p $(@D) && touch $@

$(FUZZ_BUILD)/build.ninja: | $(FUZZ_DEPS_STAMP)
	$(CONFIGURE) fuzz

fuzz-build: $(FUZZ_BUILD)/build.ninja
	$(BUILD_PRESET) fuzz --target fuzz_translation fuzz_program fuzz_driver

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)
