# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
export XDG_RUNTIME_DIR ?= $(shell mkdir -p /tmp/solvane-xdg-$$(id -u) && chmod 700 /tmp/solvane-xdg-$$(id -u) && echo /tmp/solvane-xdg-$$(id -u))

.PHONY: run test install build build-test build-bench bench fuzz clean

install:
	@bash scripts/install.sh

build: install
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

build-test: install
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOLVANE_SANITIZE=ON -DSOLVANE_BENCH=OFF >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	@bash scripts/test.sh $(TEST_BUILD)

# Benchmarks measure an optimised build of their own, without sanitizers.
# build-bench builds every target of that tree (the app, the benchmarks and
# the programs of bench/perf) without running any.
build-bench: install
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_SANITIZE=OFF -DSOLVANE_TESTS=OFF \
	  -DSOLVANE_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)

bench: build-bench
	@$(BENCH_BUILD)/solvane_bench

# The headband event fuzzer, built with clang's libFuzzer under the sanitizers:
# FUZZ_EVENTS seeded events over FUZZ_JOBS processes, then FUZZ_SECONDS of libFuzzer.
FUZZ_EVENTS  ?= 10000000
FUZZ_JOBS    ?= 8
FUZZ_SECONDS ?= 60
fuzz: install
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=fuzzer-no-link" -DSOLVANE_SANITIZE=ON -DSOLVANE_FUZZ=ON \
	  -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_orvell_events fuzz_orvell_libfuzzer
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_EVENTS) $(FUZZ_JOBS) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
