# The two commands a player or developer needs: `make run` and `make test`.
# `make screens` writes a picture of every screen to build/screens/, `make bench` runs the
# benchmarks, `make soak MINUTES=60` plays the game automatically for that long under a virtual X
# server and checks its memory stays flat, `make fuzz` fuzzes every parser on fresh inputs and
# `make fuzz-merge` keeps what that run found new in the committed corpora; build trees live in
# build*/.
BUILD ?= build
JOBS ?= $(shell nproc)
# make build / make test: the build type, and ON to fail on any compiler warning (CI's build)
BUILD_TYPE ?= RelWithDebInfo
WARNINGS_AS_ERRORS ?= OFF
# make fuzz: seconds per target, targets run at once, seconds one input may take
# (FUZZ_TARGETS="name ..." limits it and fuzz-merge to those targets).
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_TIMEOUT ?= 25
# make soak: minutes of automated play
MINUTES ?= 60
GAME := $(BUILD)/ruvex

.PHONY: all deps build test run screens bench soak fuzz fuzz-merge clean

all: build

deps:
	@bash tools/setup.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRUVEX_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -x $(GAME) ]; then \
		cd $(BUILD) && ./ruvex; \
	else \
		echo "3D Ruvex: the build ended without making $(GAME) (it is made only when game/shell/program/ holds sources)." >&2; \
		exit 1; \
	fi

# A picture of every screen and stage kind, played headless on the data set, and a contact sheet.
screens: build
	@SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy $(BUILD)/tests/screens/ruvex_screens $(BUILD)/data $(BUILD)/screens

bench:
	@bash tools/setup.sh bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUVEX_TESTS=OFF -DRUVEX_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; \
		SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$$b"; done

soak: build
	@bash tests/e2e/soak.sh $(MINUTES) $(BUILD)

fuzz: deps
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) \
		bash tools/fuzz.sh run

fuzz-merge: deps
	@JOBS=$(JOBS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) bash tools/fuzz.sh merge

clean:
	rm -rf build build-asan build-fuzz build-bench
