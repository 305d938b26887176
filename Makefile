# Top-level commands. Each target installs what it needs first.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test test-sanitize bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/stepvane --simulate

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in their own folder; a finding fails the test that made it.
SANITIZE_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE= -DSTEPVANE_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSTEPVANE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target stepvane_bench
	QT_QPA_PLATFORM=offscreen build-bench/bench/stepvane_bench
	@if [ -f bench/pem_pandas.py ]; then python3 bench/pem_pandas.py; fi

fuzz: deps
	@if [ -f fuzz/run.sh ]; then bash fuzz/run.sh; else echo "no fuzz targets"; fi

clean:
	rm -rf $(BUILD) build-bench build-fuzz build-sanitize
