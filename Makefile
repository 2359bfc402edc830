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
	sh e2e/run.sh $(BUILD)/kettochi

# The portable core for WebAssembly (wasm32-wasi) and for Windows
# (x86_64-w64-mingw32), by the toolchain files in cmake/, with no program run
# on the build machine; then the WebAssembly session under Node must write
# the native build's bytes (tools/cross-check.sh). Only what that needs is
# built: the core and session_stream.
.PHONY: cross
$(WASM_BUILD)/build.ninja: | test-deps
	cmake -S . -B $(WASM_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake $(CMAKE_FLAGS)

$(MINGW_BUILD)/build.ninja: | test-deps
	cmake -S . -B $(MINGW_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake $(CMAKE_FLAGS)

cross: build $(WASM_BUILD)/build.ninja $(MINGW_BUILD)/build.ninja
	cmake --build $(WASM_BUILD) -j $(JOBS) --target session_stream
	cmake --build $(MINGW_BUILD) -j $(JOBS) --target session_stream
	sh tools/cross-check.sh $(BUILD)/session_stream $(WASM_BUILD)/session_stream.wasm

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WASM_BUILD) $(MINGW_BUILD)

# Fuzzing with libFuzzer (clang++): the translation for every host encoding
# over any byte stream and the whole program over any keys. `fuzz` runs each fuzzer FUZZ_SECONDS,
# `fuzz-short` (run by `test`) FUZZ_SHORT_SECONDS, from the seeds in
# fuzz/corpus; see fuzz/run.sh.
FUZZ_SECONDS       ?= 600
FUZZ_SHORT_SECONDS ?= 20
.PHONY: fuzz fuzz-short fuzz-build

$(FUZZ_BUILD)/build.ninja: | test-deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETTOCHI_FUZZ=ON -DKETTOCHI_TESTS=OFF $(CMAKE_FLAGS)

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_translation fuzz_program

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)
