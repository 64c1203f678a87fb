# The two commands of the README:
#   make demo   builds the toolbox and runs the demo estimation in Octave
#   make test   builds everything and runs every test: the unit tests and the
#               Octave tests, once in a normal build and once with
#               AddressSanitizer + UBSan (in Octave through LD_PRELOAD)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN ?= build-asan

.PHONY: all deps build build-asan demo test unit asan octave bench clang-check mingw-check clean

all: build

deps:
	@bash scripts/ensure-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DDYAD_SANITIZE=ON -DDYAD_OCTAVE=ON -DDYAD_BENCH=OFF >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

demo: build
	octave-cli --norc --no-history --quiet examples/demo.m

test: build build-asan
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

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
MINGW_FLAGS = -std=c++17 -O2 -Wall -Wextra -Werror -fno-math-errno -fno-trapping-math -Imexlib -Itesthost
MINGW_SOURCES = $(shell find mexlib -name '*.cpp' | sort)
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
	rm -rf $(BUILD) $(ASAN) build-clang build-mingw
