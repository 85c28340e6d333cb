# Quillory: `make run` builds and starts the wallet, `make test` builds and runs every suite.
# Both set the machine up first when needed (Debian packages and npm dependencies).
SHELL := /bin/bash
export NODE_PATH := /usr/share/nodejs

SETUP_STAMP := build/.setup-done
SETUP_INPUTS := scripts/setup.sh scripts/build-libsodium-wasm.sh ui/package-lock.json

.PHONY: all setup build build-wasm build-ui build-native run test test-native test-wasm test-ui test-e2e test-fuzz \
        lint lint-cpp lint-ts format format-check bench package clean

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

# One line per suite; each suite's output is kept in build/logs/ and shown only on failure.
SUITE := scripts/suite.sh
test:
	@$(SUITE) build $(MAKE) --no-print-directory build
	@$(SUITE) format $(MAKE) --no-print-directory format-check
	@$(SUITE) lint $(MAKE) --no-print-directory lint
	@$(SUITE) native $(MAKE) --no-print-directory test-native
	@$(SUITE) wasm $(MAKE) --no-print-directory test-wasm
	@$(SUITE) ui $(MAKE) --no-print-directory test-ui
	@$(SUITE) e2e $(MAKE) --no-print-directory test-e2e
	@$(SUITE) fuzz $(MAKE) --no-print-directory test-fuzz

test-native:
	ctest --preset native

# clang-tidy over the project's C++ (a file that passed is checked again only once it or a header
# it includes changes) and typescript-eslint over the interface.
lint:
	scripts/lint.sh

lint-cpp:
	scripts/lint.sh cpp

lint-ts:
	scripts/lint.sh ts

# The WebAssembly builds of the cores, exercised under Node against the native tools.
test-wasm:
	node --test tests/quillory-wasm/*/*.test.cjs

test-ui:
	cd ui && npm run --silent check && npm test

test-e2e:
	scripts/e2e.sh

# Each fuzz target for a bounded time; a crash fails the run and keeps its input.
FUZZ_SECONDS ?= 60
test-fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

# Every source file: C++ everywhere, the interface, and the JavaScript of tests, e2e, benchmarks
# and the WebAssembly glue outside ui/ (Prettier's defaults, as in ui/).
GLUE_JS = git ls-files '*.js' '*.mjs' '*.cjs' ':!ui/'
PRETTIER = ui/node_modules/.bin/prettier --no-config

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	cd ui && npm run --silent format
	$(GLUE_JS) | xargs $(PRETTIER) --log-level=warn --write

format-check:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
	cd ui && npm run --silent format:check
	$(GLUE_JS) | xargs $(PRETTIER) --check

bench: build
	scripts/bench.sh

clean:
	rm -rf build ui/dist
