# Two commands do everything on a fresh Debian 12 machine: `make run` and
# `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# Test jobs: twice the cores, since the long tests (the program's exit rules,
# the kill loop, the browser tests) mostly wait.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build run test unit bench fuzz wincheck package clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The demo card: a few weeks of synthetic nights, made once into the build
# folder by the project's card generator.
DEMO := $(BUILD)/demo-card

$(DEMO): | build
	$(BUILD)/tools/gencard/gencard -out $(DEMO) -nights 42 -start 2025-01-06 -seed 7 -oximeter on

run: build $(DEMO)
	$(BUILD)/src/app/pellumor -data $(DEMO) $(ARGS)

# Every test: unit and integration (and, through CTest, the browser tests).
# The unit tests run a second time in a time zone far from UTC, because CI
# runs in UTC and would hide a local-time mistake.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)
	cd $(BUILD) && TZ=Europe/Berlin ctest --output-on-failure -j $(TEST_JOBS) -L unit

unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# The Debian package pellumor_<version>_<arch>.deb, from a Release build of
# its own (make test packs the build it has already made, and checks it).
RELEASE ?= build-release
package: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUMOR_TESTS=OFF -DPELLUMOR_BENCH=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS) --target pellumor plm_package_files
	@cd $(RELEASE) && cpack -B . >/dev/null
	@ls $(RELEASE)/pellumor_*.deb

bench: build
	@bash scripts/bench.sh $(BUILD)

fuzz:
	@bash scripts/setup.sh --fuzz
	@bash scripts/fuzz.sh

# The Windows parts are written but not built here: this compiles every
# source of the program for Windows (syntax only) with MinGW.
wincheck:
	@bash scripts/setup.sh --wincheck
	@bash scripts/wincheck.sh

clean:
	rm -rf $(BUILD) $(RELEASE)
