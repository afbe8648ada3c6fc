# Dustlap: `make run` and `make test` are the two commands a fresh machine needs.
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
ARGS  ?=
FUZZ  ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build run test test-fast test-asan bench fuzz clean install uninstall

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	cd $(BUILD)/game && ./dustlap $(ARGS)

# Every test twice: the normal build, then under AddressSanitizer and UBSan.
test: test-fast test-asan

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

test-asan: build
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DDUSTLAP_SANITIZE=ON -DDUSTLAP_BENCH=OFF \
	  -DDUSTLAP_ASSETS_FROM=$(abspath $(BUILD))/game >/dev/null
	@cmake --build $(ASAN) -j$(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS) --timeout 900

# The game, its data, launcher, icon and manual page under PREFIX (staged
# under DESTDIR when given); uninstall takes away what the last install made.
# The build is configured for PREFIX, as the game and its manual page name
# the installed data folder.
STAGE = $(if $(DESTDIR),$(abspath $(DESTDIR)))
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	DESTDIR="$(STAGE)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(STAGE)" cmake -DMANIFEST=$(abspath $(BUILD))/install_manifest.txt -P dist/uninstall.cmake

bench: build
	$(BUILD)/bench/dustlap_bench

# Every fuzz harness of tests/fuzz under libFuzzer (clang), all at once, for
# FUZZ_SECONDS each; new inputs and crashes stay in $(FUZZ)/fuzz-runs.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUSTLAP_FUZZ=ON \
	  -DDUSTLAP_TESTS=OFF -DDUSTLAP_BENCH=OFF -DDUSTLAP_ASSETS_FROM=$(abspath $(BUILD))/game >/dev/null
	@cmake --build $(FUZZ) -j$(JOBS) --target fuzzers
	@bash tests/fuzz/run_fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
