#!/usr/bin/env bash
# End-to-end suite: the real host under Xvfb, driven through WebKitWebDriver.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/quillory ] || { echo "e2e: build/bin/quillory is missing; run make build" >&2; exit 1; }
# The older release that the updater's test updates to this build.
scripts/update-test-host.sh >build/update-test-host.log 2>&1 ||
  { cat build/update-test-host.log >&2; echo "e2e: the updater's test host did not build" >&2; exit 1; }

source scripts/xvfb.sh
# Tests share one display, so they run one file at a time.
node --test --test-concurrency=1 e2e/
