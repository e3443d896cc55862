# The two contract commands: `make run` and `make test`. Each sets up a fresh Debian machine first.
BUILD_DIR   ?= build
RELEASE_DIR ?= build-release
FUZZ_DIR    ?= build-fuzz
TSAN_DIR    ?= build-tsan
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
ARGS        ?=

.PHONY: deps build test run bench fuzz tsan clean

deps:
	@tools/install-deps

# The sanitizer and fuzz builds are compiled by clang: see CMakeLists.txt. The ThreadSanitizer build
# stays with GCC's runtime: clang 14's failed its own internal check while writing a report.
CLANG = CC=clang CXX=clang++

$(BUILD_DIR)/build.ninja:
	$(CLANG) cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Sanitize

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The test build's configuration, but only the executable and what it links: the tests are `make test`'s.
# Its resources are read from the checkout.
run: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target morven-merchant
	$(BUILD_DIR)/src/cli/morven-merchant $(ARGS)

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCH=ON

bench: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	tools/run-bench $(RELEASE_DIR)

# Every fuzz target under libFuzzer for FUZZ_SECONDS each, starting from its corpus (needs clang).
$(FUZZ_DIR)/build.ninja:
	$(CLANG) cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DBUILD_TESTING=OFF -DBUILD_BENCH=OFF \
		-DBUILD_FUZZING=ON

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	tools/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# The test binaries of the code with threads of its own (the platform base, net and data layers, the
# foundation, the sandbox that serves from its own thread and the text driver that waits on transfers),
# under ThreadSanitizer, in their own build.
TSAN_TESTS = platform_base_tests platform_net_tests platform_data_tests foundation_tests sandbox_tests cli_tests

$(TSAN_DIR)/build.ninja:
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Tsan -DBUILD_BENCH=OFF

tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	tools/run-tsan $(TSAN_DIR) $(JOBS) $(TSAN_TESTS)

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(FUZZ_DIR) $(TSAN_DIR)
