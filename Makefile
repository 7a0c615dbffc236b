BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# LEAN=1: debug information as line tables only, compressed (the CI's clean build).
LEAN ?=

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 180

TSAN_DIR ?= build-tsan

.PHONY: run test build configure deps clean bench fuzz tsan

deps:
	@tools/install-deps

$(BUILD_DIR)/build.ninja: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTRIN_LEAN_DEBUG_INFO=$(if $(LEAN),ON,OFF)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/kestrin

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Benchmarks against peers on this machine; one line per figure.
# The bench's packages come first, then the configure step sees them.
bench: configure
	@tools/install-deps bench
	cmake -S . -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrin_bench
	$(BUILD_DIR)/bench/kestrin_bench

# Fuzz targets with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# FUZZ_SECONDS each, starting from the seeds in fuzz/seeds.
fuzz:
	@tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTRIN_FUZZ=ON -DKESTRIN_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	tools/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# The SQL window's tests under ThreadSanitizer (clang, every library instrumented;
# Qt and the system libraries are not): any report fails the run. tools/tsan.supp
# names the reports inside uninstrumented third-party libraries that are let through.
tsan:
	@tools/install-deps tsan
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target test_sqlwindows
	TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan.supp" \
	  $(TSAN_DIR)/tests/test_sqlwindows

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)
