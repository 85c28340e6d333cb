#!/usr/bin/env bash
# End-to-end suite: the real host under Xvfb, driven through WebKitWebDriver.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/quillory ] || { echo "e2e: build/bin/quillory is missing; run make build" >&2; exit 1; }
# The older release that the updater's test updates to this build.
scripts/update-test-host.sh >build/update-test-host.log 2>&1 ||
  { cat build/update-test-host.log >&2; echo "e2e: the updater's test host did not build" >&2; exit 1; }

source scripts/xvfb.sh
# Tests share one display, so they run one file at a time. A wedged host must fail the run, not
# stall it: each test is cancelled after E2E_TEST_LIMIT seconds, and the whole run (its hosts and
# drivers with it) is stopped after E2E_LIMIT seconds.
test_limit=${E2E_TEST_LIMIT:-300}
suite_limit=${E2E_LIMIT:-1800}
status=0
timeout --kill-after=30 "$suite_limit" node --test --test-concurrency=1 --test-force-exit \
  --test-timeout=$((test_limit * 1000)) e2e/ || status=$?
[ "$status" -ne 124 ] || echo "e2e: the suite did not finish within ${suite_limit}s" >&2
exit "$status"
