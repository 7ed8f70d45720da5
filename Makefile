# Entry points for a fresh machine: `make demo`, `make test` and `make docs`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: deps configure build demo test test-asan test-tsan bench docs format clean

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

test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DORVO_SANITIZE=address,undefined -DORVO_BUILD_BENCH=OFF"

test-tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DORVO_SANITIZE=thread -DORVO_BUILD_BENCH=OFF"

docs: configure
	cmake --build $(BUILD) --target docs

# Formats the core (include/orvo.h, src/, emulator/) as .clang-format says.
format:
	python3 tests/check_format.py . --fix

BENCH_SECONDS ?= 60

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	$(BUILD)/bench/connection_times
	$(BUILD)/bench/stream_latency $(BENCH_SECONDS)

clean:
	rm -rf build build-asan build-tsan
