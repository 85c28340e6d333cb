#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each (default 60), seeded with
# the chain fixtures. Exits non-zero when a target finds a crash; the input is kept under
# build/fuzz/crashes/<target>/ so it can become a fixture and a test.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_cue fuzz_tx_file fuzz_key_texts -j 2

status=0
for target in fuzz_cue fuzz_tx_file fuzz_key_texts; do
  corpus="build/fuzz/corpus/$target"
  crashes="build/fuzz/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  find tests/fixtures/chain -type f -name '*.jam' -exec cp {} "$corpus/" \;
  echo "== $target for ${seconds}s"
  if ! "build/fuzz/fuzz/$target" "$corpus" -max_total_time="$seconds" -max_len=65536 \
      -artifact_prefix="$crashes/" -print_final_stats=1; then
    echo "$target found a crash: see $crashes" >&2
    status=1
  fi
done
exit $status
