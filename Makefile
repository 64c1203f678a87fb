# The two commands of the README:
#   make demo   builds the toolbox and runs the demo estimation in Octave
#   make test   builds everything and runs every test: the unit tests and the
#               Octave tests, once in a normal build and once with
#               AddressSanitizer + UBSan (in Octave through LD_PRELOAD)
#   make package  writes the Octave package dyad-<version>.tar.gz here
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN ?= build-asan

.PHONY: all deps build build-asan demo test unit asan octave bench clean package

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

package:
	bash scripts/mkpackage.sh .

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
