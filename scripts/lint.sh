#!/usr/bin/env bash
# The linters of `make test`: clang-tidy (.clang-tidy) over the project's own C++ with the
# native compile database, in parallel, and typescript-eslint (ui/eslint.config.js) over the
# interface's TypeScript. The WebAssembly bindings are left to the compiler: they build only
# with Emscripten's headers, which the native database does not know.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/native/compile_commands.json ] || { echo "lint: run make build-native first" >&2; exit 1; }
mapfile -t sources < <(git ls-files 'libs/*.cpp' 'tx-types/*.cpp' 'vault-core/*.cpp' 'src/*.cpp' \
  'tools/*.cpp' | grep -v '^libs/quillory-wasm/' | sed "s|^|$PWD/|")
echo "clang-tidy: ${#sources[@]} files"
run-clang-tidy -p build/native -quiet -j "$(nproc)" "${sources[@]}"
echo "eslint:"
cd ui && npm run --silent lint
