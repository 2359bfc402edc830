# kettochi: `make run` builds and starts the program, `make test` builds and
# runs every test. The first run installs what the build needs (Debian).

BUILD       ?= build
ASAN_BUILD  ?= build-asan
CLANG_BUILD ?= build-clang
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI, which also builds and tests with clang++.
ifeq ($(CI),true)
CMAKE_FLAGS ?= -DKETTOCHI_WERROR=ON
else
CMAKE_FLAGS ?=
endif

.PHONY: all build run test deps clean install package

all: build

deps:
	@sh tools/install-deps.sh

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
test: build $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifeq ($(CI),true)
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)
endif
	sh e2e/run.sh $(BUILD)/kettochi

# PREFIX=/usr/local by default; DESTDIR for staging.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the optimised build, in build/.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD)
