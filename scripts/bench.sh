#!/usr/bin/env bash
# Runs every benchmark: the native Google Benchmark programs, then the host's start-up under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
for program in build/native/bench/*; do
  [ -x "$program" ] && "$program" --benchmark_min_time=0.5
done
source scripts/xvfb.sh
node bench/startup.mjs
