#!/usr/bin/env bash
# End-to-end suite: the real host under Xvfb, driven through WebKitWebDriver.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/quillory ] || { echo "e2e: build/bin/quillory is missing; run make build" >&2; exit 1; }

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  display=":$((200 + RANDOM % 300))"
  Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  sleep 1
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
# Tests share one display, so they run one file at a time.
node --test --test-concurrency=1 e2e/
