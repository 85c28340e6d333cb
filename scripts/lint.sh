#!/usr/bin/env bash
# The linters: clang-tidy (.clang-tidy) over the project's own C++ with the native compile
# database, in parallel, and typescript-eslint (ui/eslint.config.js) over the interface's
# TypeScript. `scripts/lint.sh cpp` or `scripts/lint.sh ts` runs one of them; no argument runs
# both. The WebAssembly bindings build only with Emscripten's headers, so they are checked with
# the WebAssembly build's database and the target, defines and sysroot Emscripten's compiler
# adds (`em++ --cflags`, less its code-generation options for LLVM).
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}

lint_cpp() {
  [ -f build/native/compile_commands.json ] || { echo "lint: run make build-native first" >&2; exit 1; }
  [ -f build/wasm/compile_commands.json ] || { echo "lint: run make build-wasm first" >&2; exit 1; }
  mapfile -t sources < <(git ls-files 'libs/*.cpp' 'src/*.cpp' 'tools/*.cpp' |
    grep -v '^libs/quillory-wasm/' | sed "s|^|$PWD/|")
  mapfile -t bindings < <(git ls-files 'libs/quillory-wasm/*.cpp' | sed "s|^|$PWD/|")
  # Files that passed and have not changed since (nor any header they include) are skipped.
  scripts/lint_cpp.py build/native "${sources[@]}"
  mapfile -t emscripten < <(emscripten_args)
  [ ${#emscripten[@]} -gt 0 ] || { echo "lint: em++ --cflags named no flags" >&2; exit 1; }
  scripts/lint_cpp.py build/wasm "${emscripten[@]}" "${bindings[@]}"
}

# Emscripten's compile flags as clang-tidy arguments; its -mllvm options only steer code
# generation, which clang-tidy does not run.
emscripten_args() {
  local flags
  flags=$(em++ --cflags) || return 1
  sed -E 's/-mllvm +[^ ]+//g' <<<"$flags" | tr -s ' ' '\n' | grep -v '^$' | sed 's/^/--extra-arg=/'
}

lint_ts() {
  echo "eslint:"
  (cd ui && npm run --silent lint)
}

case "$which" in
  cpp) lint_cpp ;;
  ts) lint_ts ;;
  all) lint_cpp && lint_ts ;;
  *) echo "lint: unknown linter '$which' (cpp, ts or none for both)" >&2; exit 2 ;;
esac
