# Top-level commands. Each target installs what it needs first, and only that.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# CI (CI=true) builds with warnings as errors.
WERROR := $(if $(filter true 1,$(CI)),-DSTEPVANE_WERROR=ON,)

.PHONY: all deps build run test test-sanitize test-tsan bench bench-check fuzz fuzz-check format-check package clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/stepvane --simulate

# The printing tests print to a CUPS queue: started before the tests and
# stopped after them, also when a test fails.
test: build
	bash scripts/start-print-queue.sh
	cd $(BUILD) && STEPVANE_REQUIRE_PRINT_QUEUE=1 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS); \
	  status=$$?; cd $(CURDIR) && bash scripts/stop-print-queue.sh; exit $$status

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in their own folder; a finding fails the test that made it.
SANITIZE_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE= -DSTEPVANE_SANITIZE=ON $(WERROR)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The tests again, built with ThreadSanitizer in their own folder: a data
# race between the acquisition thread and the window fails the test that
# made it. The suppressions name races inside Qt's own (uninstrumented)
# libraries only; a test that starts a process (QProcess forks and execs at
# once) may do so after threads exist.
TSAN_ENV = QT_QPA_PLATFORM=offscreen \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$(CURDIR)/scripts/tsan.supp

test-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE= -DSTEPVANE_TSAN=ON $(WERROR)
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)

# The measurements, in a Release build of their own, and the pandas comparison.
bench:
	@bash scripts/install-deps.sh --bench --pandas
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSTEPVANE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target stepvane_bench pem_open_peak pem_scaling_peak
	QT_QPA_PLATFORM=offscreen build-bench/bench/stepvane_bench --benchmark_out=build-bench/bench.json --benchmark_out_format=json
	/usr/bin/python3 bench/pem_pandas.py build-bench/bench.json
	/usr/bin/python3 bench/transition_numpy.py
	build-bench/bench/pem_open_peak
	build-bench/bench/pem_scaling_peak
	/usr/bin/python3 bench/datatext_pandas.py build-bench/bench/stepvane_bench

# Every benchmark compiled in $(BUILD) and run once, briefly: they cannot rot.
# The numbers mean nothing here.
bench-check: build
	@bash scripts/install-deps.sh --bench
	cmake -S . -B $(BUILD) -DSTEPVANE_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target stepvane_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/stepvane_bench --benchmark_min_time=0.001

fuzz:
	@bash scripts/install-deps.sh --fuzz
	bash fuzz/run.sh

# Every C++ file of the program, the benchmarks, the tools and the fuzz
# targets as .clang-format lays it out; the files that differ are named.
FORMAT_DIRS = src bench tools fuzz
format-check:
	@bash scripts/install-deps.sh --format
	find $(FORMAT_DIRS) \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

# Every fuzz target a few seconds on its seeds.
fuzz-check:
	@bash scripts/install-deps.sh --fuzz
	FUZZ_SECONDS=$${FUZZ_SECONDS:-10} bash fuzz/run.sh

# The Debian package: $(BUILD)/stepvane_<version>_amd64.deb
package: build
	@bash scripts/install-deps.sh --package
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) build-bench build-fuzz build-sanitize build-tsan
