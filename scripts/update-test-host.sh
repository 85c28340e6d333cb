#!/usr/bin/env bash
# Builds an older release of the host (version 1.3.0) that trusts the tests' release key and a
# local release server on a fixed port, in build/update-e2e. The updater's end-to-end test has
# it find, download and install the current build's package. Only the host target is built.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/update-e2e
key=$(base64 -w0 tests/updates/data/release.pub)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= -DQUILLORY_VERSION=1.3.0 \
  -DQUILLORY_UPDATER_PUBKEY="$key" -DQUILLORY_UPDATE_ORIGIN=https://127.0.0.1:27183 -DQUILLORY_BIN_DIR="$PWD/$dir/bin" >/dev/null
cmake --build "$dir" --target quillory
