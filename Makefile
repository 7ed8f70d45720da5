# Entry points for a fresh machine: `make demo`, `make test` and `make docs`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: deps configure build demo test test-asan build-asan test-tsan build-tsan test-macos-paths build-macos-paths macos cross-test fuzz fuzzers fuzz-merge package install bench soak docs format clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only what the demo needs: the library, the simulator, the demo and orvoctl.
demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target orvo-demo orvo-sim orvoctl
	$(BUILD)/examples/orvo-demo $(BUILD)/demo
	@echo "next: $(BUILD)/tools/orvoctl --help (the manual is docs/orvoctl.md)"

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The suite under the address + undefined-behaviour sanitizers, under the
# thread sanitizer, and on the code paths that macOS takes (built on Linux);
# build-* builds the tree only.
ASAN_TREE = BUILD=build-asan CMAKE_FLAGS="-DORVO_SANITIZE=address,undefined -DORVO_BUILD_BENCH=OFF"
TSAN_TREE = BUILD=build-tsan CMAKE_FLAGS="-DORVO_SANITIZE=thread -DORVO_BUILD_BENCH=OFF"
MACOS_PATHS_TREE = BUILD=build-macos-paths CMAKE_FLAGS="-DORVO_MACOS_CODE_PATHS=ON -DORVO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG' -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG'"

test-asan:
	$(MAKE) test $(ASAN_TREE)
build-asan:
	$(MAKE) build $(ASAN_TREE)

test-tsan:
	$(MAKE) test $(TSAN_TREE)
build-tsan:
	$(MAKE) build $(TSAN_TREE)

test-macos-paths:
	$(MAKE) test $(MACOS_PATHS_TREE)
build-macos-paths:
	$(MAKE) build $(MACOS_PATHS_TREE)

# macOS x86-64 and arm64 built here with Zig (nothing of it runs here):
# build-macos/<arch>, a universal liborvo.dylib in build-macos/universal, and
# the exports and install names checked against the Linux build's libraries.
macos: configure
	cmake --build $(BUILD) -j$(JOBS) --target orvo orvo_recordings orvo_rhythms orvo_scoring
	LINUX_BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/macos-build.sh

# The suite built for i686, armhf and aarch64 and run there (i386 natively,
# ARM under qemu); build trees in build-cross/.
cross-test:
	bash scripts/cross-test.sh $(CROSS_TARGETS)

# libFuzzer targets built with clang (address and undefined-behaviour
# sanitizers) in $(FUZZ_BUILD), each run for FUZZ_SECONDS; FUZZ_TARGETS picks
# some (names as in fuzz/corpus/). docs/fuzzing.md tells more.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?=

fuzz: fuzzers
	bash fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzzers: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_FUZZ=ON -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target orvo_fuzzers

# Folds what the last `make fuzz` found into fuzz/corpus/, minimised.
fuzz-merge:
	bash fuzz/merge.sh $(FUZZ_BUILD)/fuzz $(FUZZ_TARGETS)

CROSS_TARGETS ?= i686-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu

# Debian packages (liborvo1, liborvo-dev, orvo-tools) for x86-64 and each
# cross target: $(BUILD)/packages and build-cross/<target>/packages.
package: build
	cmake --build $(BUILD) --target package
	bash scripts/install-cross-deps.sh
	for triple in $(CROSS_TARGETS); do \
	  bash scripts/cross-build.sh $$triple && cmake --build build-cross/$$triple --target package || exit 1; \
	done

# Installs into PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

docs: configure
	cmake --build $(BUILD) --target docs

# Formats every component (include/, src/, emulator/, support/, recordings/, rhythms/,
# tools/, tests/, bench/, fuzz/, examples/) as .clang-format says.
format:
	python3 tests/check_format.py . --fix

BENCH_SECONDS ?= 60

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	$(BUILD)/bench/connection_times
	$(BUILD)/bench/stream_latency $(BENCH_SECONDS)

# A long run against the virtual simulator: late batches, gaps, memory,
# descriptors and replug times every minute (SOAK_MINUTES, default 30).
SOAK_MINUTES ?= 30
soak: build
	$(BUILD)/bench/soak $(SOAK_MINUTES)

clean:
	rm -rf build build-asan build-tsan build-cross build-macos-paths build-macos build-fuzz
