#!/usr/bin/env bash
# Starts the local devnet provider and the wallet. Without a display the wallet runs under Xvfb
# and a screenshot of its window is saved, so that a newcomer on a headless machine still sees
# it run.
#
#   QUILLORY_DEVNET=0          do not start the devnet (the wallet uses its built-in provider)
#   QUILLORY_DEVNET_DATA=DIR   ledger folder to use (default: a fresh one under build/devnet/)
#   QUILLORY_DEVNET_ARGS=...   more quillory-devnet options, e.g. "--genesis ADDRESS=NICKS"
set -euo pipefail
cd "$(dirname "$0")/.."
host=build/bin/quillory
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "${QUILLORY_DEVNET:-1}" != 0 ]; then
  data="${QUILLORY_DEVNET_DATA:-build/devnet/run-$(date +%Y%m%d-%H%M%S)}"
  mkdir -p build/devnet
  log=build/devnet/devnet.log
  # shellcheck disable=SC2086  # the extra options are meant to split into words
  build/bin/quillory-devnet --data "$data" ${QUILLORY_DEVNET_ARGS:-} >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/27100) 2>/dev/null; then break; fi
    if ! kill -0 "${pids[0]}" 2>/dev/null; then
      echo "quillory-devnet did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  sleep 0.2
  if ! kill -0 "${pids[0]}" 2>/dev/null; then
    echo "quillory-devnet stopped at once (is port 27100 taken?):" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "devnet on http://127.0.0.1:27100 (ledger in $data, log in $log)"
  echo "fund a wallet: curl -d '{\"address\": \"ADDRESS\", \"amount\": 6553600}' http://127.0.0.1:27100/devnet/faucet"
fi

if [ -n "${DISPLAY:-}" ]; then
  "$host" "$@" &
  pids+=($!)
  wait "${pids[-1]}"
  exit
fi

source scripts/xvfb.sh
pids+=("$quillory_xvfb_pid")
trap cleanup EXIT  # xvfb.sh set its own
"$host" "$@" &
host_pid=$!
pids+=("$host_pid")
sleep 6
shot="$PWD/build/screenshots/quillory-run.png"
mkdir -p "$(dirname "$shot")"
# The web view draws through the compositor, so the window is cut out of the root image.
geometry=$(xwininfo -root -tree | awk '/"Quillory"/ && $0 !~ /10x10/ {print $(NF-1); exit}')
import -window root ${geometry:+-crop "$geometry" +repage} "$shot"
echo "Quillory is running headless on display $DISPLAY; its window is in $shot"
echo "Press Ctrl-C to stop it."
wait "$host_pid"
