# Quillory: `make run` builds and starts the wallet, `make test` builds and runs every suite.
# Both set the machine up first when needed (Debian packages and npm dependencies).
SHELL := /bin/bash
export NODE_PATH := /usr/share/nodejs

SETUP_STAMP := build/.setup-done
SETUP_INPUTS := scripts/setup.sh scripts/build-libsodium-wasm.sh ui/package-lock.json

.PHONY: all setup build build-wasm build-ui build-native run test test-native test-wasm test-ui test-e2e test-fuzz \
        format format-check bench package clean

all: build

setup:
	scripts/setup.sh
	cd ui && npm ci --no-audit --no-fund --loglevel=error
	scripts/build-libsodium-wasm.sh
	@mkdir -p build && touch $(SETUP_STAMP)

$(SETUP_STAMP): $(SETUP_INPUTS)
	$(MAKE) setup

build: $(SETUP_STAMP)
	$(MAKE) build-wasm build-ui build-native

build-wasm:
	cmake --preset wasm >/dev/null
	cmake --build --preset wasm

build-ui:
	cd ui && npm run --silent build

build-native:
	cmake --preset native >/dev/null
	cmake --build --preset native

# The Debian package of the desktop program, in build/native (dependencies computed by dpkg-shlibdeps).
package: build
	cmake --build --preset native --target package

run: build
	scripts/run.sh

test: build
	$(MAKE) format-check test-native test-wasm test-ui test-e2e test-fuzz

test-native:
	ctest --preset native

# The WebAssembly builds of the cores, exercised under Node against the native tools.
test-wasm:
	node --test tests/*-wasm/

test-ui:
	cd ui && npm run --silent check && npm test

test-e2e:
	scripts/e2e.sh

# Each fuzz target for a bounded time; a crash fails the run and keeps its input.
FUZZ_SECONDS ?= 60
test-fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	cd ui && npm run --silent format

format-check:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
	cd ui && npm run --silent format:check

bench: build
	scripts/bench.sh

clean:
	rm -rf build ui/dist
