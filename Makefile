# Top-level commands. Each target installs what it needs first.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test bench fuzz clean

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

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSTEPVANE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target stepvane_bench
	QT_QPA_PLATFORM=offscreen build-bench/bench/stepvane_bench
	@if [ -f bench/pem_pandas.py ]; then python3 bench/pem_pandas.py; fi
	@if [ -f bench/datatext_pandas.py ]; then python3 bench/datatext_pandas.py build-bench/bench/stepvane_bench; fi

fuzz: deps
	@if [ -f fuzz/run.sh ]; then bash fuzz/run.sh; else echo "no fuzz targets"; fi

clean:
	rm -rf $(BUILD) build-bench build-fuzz
