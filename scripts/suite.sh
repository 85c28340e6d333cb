#!/usr/bin/env bash
# Runs one suite of `make test` with its output in build/logs/NAME.log and prints one line:
# the suite, pass or FAIL, the seconds it took and the runner's own count. The log is shown
# only when the suite fails.
# usage: scripts/suite.sh NAME COMMAND [ARGS...]
set -uo pipefail
name="$1"
shift
cd "$(dirname "$0")/.."
mkdir -p build/logs
log="build/logs/$name.log"
start=$SECONDS
"$@" >"$log" 2>&1
status=$?
took=$((SECONDS - start))
# The last count line any of our runners prints (CTest, node --test, Vitest, Prettier, fuzzers).
count=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E 'tests passed|^# (pass|fail) |Tests +[0-9]+|All matched files|Done [0-9]+ runs|stat::number_of_executed_units' |
  tail -n 4 | tr -s ' ' | paste -sd ';' - | cut -c1-140)
if [ "$status" -eq 0 ]; then
  printf '%-12s pass  %4ss  %s\n' "$name" "$took" "$count"
else
  printf '%-12s FAIL  %4ss  (log: %s)\n' "$name" "$took" "$log"
  tail -n 80 "$log"
fi
exit "$status"
