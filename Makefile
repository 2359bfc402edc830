# kettochi: `make run` builds and starts the program, `make test` builds and
# runs every test. The first run installs what the build needs (Debian).

BUILD       ?= build
ASAN_BUILD  ?= build-asan
CLANG_BUILD ?= build-clang
BENCH_BUILD ?= build-bench
FUZZ_BUILD  ?= build-fuzz
WASM_BUILD  ?= build-wasm
MINGW_BUILD ?= build-mingw
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI, which also builds and tests with clang++.
ifeq ($(CI),true)
CMAKE_FLAGS ?= -DKETTOCHI_WERROR=ON
else
CMAKE_FLAGS ?=
endif

.PHONY: all build run test deps test-deps clean install package bench

all: build

deps:
	@sh tools/install-deps.sh

test-deps:
	@sh tools/install-deps.sh --test

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kettochi

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKETTOCHI_SANITIZE=ON $(CMAKE_FLAGS)

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# optimised build's tests, then the real binary in tmux.
test: test-deps build $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifeq ($(CI),true)
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)
endif
	$(MAKE) cross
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
$(WASM_BUILD)/build.ninja: | test-deps
	$(WASM_CONFIGURE)

$(MINGW_BUILD)/build.ninja: | test-deps
	cmake -S . -B $(MINGW_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake $(CMAKE_FLAGS)

cross: build $(WASM_BUILD)/build.ninja $(MINGW_BUILD)/build.ninja
	cmake --build $(WASM_BUILD) -j $(JOBS) --target session_stream
	cmake --build $(MINGW_BUILD) -j $(JOBS) --target session_stream
	sh tools/cross-check.sh $(BUILD)/session_stream $(WASM_BUILD)/session_stream.wasm

# The web page (web/): `web` builds $(WEB_OUT)/, the page for any static file
# host, and $(WEB_OUT)/kettochi.html, the same page in one file to open from
# disk; `serve` serves $(WEB_OUT)/ on this machine and prints the address;
# `web-test` (run by `test`) tries both editions in Chromium, and the module
# under Node against the native program. xterm.js and playwright-core come
# from web/package-lock.json (npm ci).
WEB_OUT       ?= $(BUILD)/web
WEB_TEST_JOBS ?= 4
SERVE_PORT    ?= 8080
.PHONY: web web-deps serve web-test web-bench web-screenshots

web-deps:
	@sh tools/install-deps.sh --web

web/node_modules/.package-lock.json: web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund

web: web-deps $(BUILD)/build.ninja web/node_modules/.package-lock.json
	@[ -f $(WASM_BUILD)/build.ninja ] || $(WASM_CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target page_facts
	cmake --build $(WASM_BUILD) -j $(JOBS) --target web-module
	node web/build.mjs --module $(WASM_BUILD)/web-host/kettochi.wasm --facts $(BUILD)/web-host/page_facts --out $(WEB_OUT)

serve: web
	node web/serve.mjs $(WEB_OUT) $(SERVE_PORT)

web-test: test-deps web
	cmake --build $(BUILD) -j $(JOBS) --target session_screens
	KETTOCHI_BUILD=$(BUILD) node --test --test-concurrency=$(WEB_TEST_JOBS) web/test/*.test.mjs

# The page's figures in BENCHMARKS.md, and its pictures in docs/screenshots/;
# neither is part of `test`.
web-bench: web
	node web/bench.mjs $(WEB_OUT)

web-screenshots: web
	node web/screenshots.mjs $(WEB_OUT) docs/screenshots

# PREFIX=/usr/local by default; DESTDIR for staging.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the optimised build, in build/.
package: build
	cd $(BUILD) && cpack -G DEB

# Benchmarks: figures, never pass or fail (see BENCHMARKS.md). They need
# Google Benchmark, which the other targets do not.
bench:
	@sh tools/install-deps.sh libbenchmark-dev
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKETTOCHI_BENCH=ON -DKETTOCHI_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run.py $(BENCH_BUILD)

# Writes the Shift-JIS table, console/cp932_table.inc, again from this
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
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WASM_BUILD) $(MINGW_BUILD) web/node_modules

# Fuzzing with libFuzzer (clang++): the UTF-8 layer over any byte stream and
# the whole program over any keys. `fuzz` runs each fuzzer FUZZ_SECONDS,
# `fuzz-short` (run by `test`) FUZZ_SHORT_SECONDS, from the seeds in
# fuzz/corpus; see fuzz/run.sh.
FUZZ_SECONDS       ?= 600
FUZZ_SHORT_SECONDS ?= 20
.PHONY: fuzz fuzz-short fuzz-build

$(FUZZ_BUILD)/build.ninja: | test-deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETTOCHI_FUZZ=ON -DKETTOCHI_TESTS=OFF $(CMAKE_FLAGS)

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_utf8_layer fuzz_program

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)
