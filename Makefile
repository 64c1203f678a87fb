# The two commands of the README:
#   make demo   builds the toolbox and runs the demo estimation in Octave
#   make test   builds everything and runs every test: the unit tests and the
#               Octave tests, once in a normal build and once with
#               AddressSanitizer + UBSan (in Octave through LD_PRELOAD)
#   make launcher   cross-builds the Windows launcher into build/launcher/
#   make package  writes the Octave package dyad-<version>.tar.gz here
#   make pictures  draws the README's picture again (examples/pictures/)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN ?= build-asan
FUZZ ?= build-fuzz
# make fuzz: seconds of fuzzing and parallel fuzzing processes, and the
# largest single allocation (MB) an input of at most 512 bytes may make
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_MALLOC_MB ?= 512

.PHONY: all deps build build-mex build-asan build-fuzz demo pictures test fuzz unit asan octave bench clang-check mingw-check clean launcher package cluster-check

all: build

deps:
	@bash scripts/ensure-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DDYAD_SANITIZE=ON -DDYAD_OCTAVE=ON -DDYAD_BENCH=OFF >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

# The libFuzzer target over every command (clang, ASan + UBSan). It
# starts from the kept corpus (tests/fuzz/corpus) in a working copy; inputs
# that crash land in $(FUZZ)/artifacts, and belong in the kept corpus once
# fixed, where every test run replays them. A crash ends the run with an
# error, and so does a single allocation above FUZZ_MALLOC_MB: no input of
# that length may make the toolbox allocate in proportion to a size it
# merely names (a pass count, a horizon); an input that only runs long (a
# huge pass count, say) does not.
build-fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DDYAD_SANITIZE=ON -DDYAD_FUZZ=ON -DDYAD_OCTAVE=OFF -DDYAD_BENCH=OFF >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target dyad_fuzz

fuzz: build-fuzz
	mkdir -p $(FUZZ)/corpus $(FUZZ)/artifacts
	rm -f $(FUZZ)/artifacts/crash-* $(FUZZ)/artifacts/oom-* $(FUZZ)/artifacts/leak-*
	cp -n tests/fuzz/corpus/* $(FUZZ)/corpus/ 2>/dev/null || true
	cd $(FUZZ) && ASAN_OPTIONS=detect_leaks=1 ./dyad_fuzz corpus -max_total_time=$(FUZZ_SECONDS) \
	  -timeout=25 -rss_limit_mb=4096 -malloc_limit_mb=$(FUZZ_MALLOC_MB) -max_len=512 \
	  -artifact_prefix=artifacts/ -print_final_stats=1 -fork=$(FUZZ_JOBS) -ignore_timeouts=1 \
	  -ignore_ooms=0
	@# In fork mode the jobs' findings do not always end the run: any input
	@# kept as a crash, a leak or an allocation over the limit fails it here.
	@found=$$(ls $(FUZZ)/artifacts | grep -E '^(crash|oom|leak)-' || true); \
	if [ -n "$$found" ]; then echo "fuzz findings in $(FUZZ)/artifacts:"; echo "$$found"; exit 1; fi

launcher: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target launcher

# The demo needs the Octave plug-ins and m-files only (no unit tests, no
# benchmarks, no launcher).
build-mex: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target octave_plugins

demo: build-mex
	DYAD_BINARY_DIR=$(abspath $(BUILD)) octave-cli --norc --no-history --quiet examples/demo.m

pictures: build-mex
	DYAD_BINARY_DIR=$(abspath $(BUILD)) octave-cli --norc --no-history --quiet examples/pictures.m

test: build build-asan
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz FUZZ_SECONDS=60
	$(MAKE) mingw-check
	CLUSTER_CHECK_OPTIONAL=1 bash scripts/cluster-check.sh --build $(BUILD)

package:
	bash scripts/mkpackage.sh .

# examples/fleetcluster.m on three hosts made as network namespaces of this
# machine, with a host killed part way and unreachable hosts (needs root;
# about half a minute). make test runs it too, and skips it when not root.
cluster-check: build
	bash scripts/cluster-check.sh --build $(BUILD)

bench: build
	bash bench/run.sh $(BUILD)

# The whole tree built with Clang (warnings are errors there too).
clang-check: deps
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-clang -j $(JOBS)

# The library and one command cross-compiled for 64-bit Windows with
# MinGW-w64, against the own host's mex.h (a MATLAB on Windows supplies its
# own at link time): every library source, warnings as errors.
MINGW_CXX ?= x86_64-w64-mingw32-g++
MINGW_AR ?= x86_64-w64-mingw32-ar
include sources.mk
MINGW_FLAGS = -std=$(DYAD_STANDARD) $(DYAD_OPTIMISE) $(DYAD_WARNINGS) $(DYAD_WERROR) $(DYAD_MATH) \
  -I$(DYAD_INCLUDE) -Itesthost
MINGW_SOURCES = $(sort $(wildcard $(DYAD_LIBRARY)))
MINGW_OBJECTS = $(patsubst %.cpp,build-mingw/%.o,$(MINGW_SOURCES))

mingw-check: build-mingw/libdyad.a build-mingw/commands/termlearn.o
	@echo "MinGW-w64: library ($(words $(MINGW_OBJECTS)) objects) and commands/termlearn.cpp compiled"

build-mingw/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(MINGW_CXX) $(MINGW_FLAGS) -c $< -o $@

build-mingw/libdyad.a: $(MINGW_OBJECTS)
	rm -f $@
	$(MINGW_AR) rcs $@ $^

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) build-clang build-mingw
