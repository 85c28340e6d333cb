#!/usr/bin/env bash
# Starts the wallet. Without a display it runs under Xvfb and saves a screenshot of the window,
# so that a newcomer on a headless machine still sees it run.
set -euo pipefail
cd "$(dirname "$0")/.."
host=build/bin/quillory

if [ -n "${DISPLAY:-}" ]; then
  exec "$host" "$@"
fi

source scripts/xvfb.sh
"$host" "$@" &
host_pid=$!
trap 'kill "$host_pid" "$quillory_xvfb_pid" 2>/dev/null || true' EXIT INT TERM
sleep 6
shot="$PWD/build/screenshots/quillory-run.png"
mkdir -p "$(dirname "$shot")"
# The web view draws through the compositor, so the window is cut out of the root image.
geometry=$(xwininfo -root -tree | awk '/"Quillory"/ && $0 !~ /10x10/ {print $(NF-1); exit}')
import -window root ${geometry:+-crop "$geometry" +repage} "$shot"
echo "Quillory is running headless on display $DISPLAY; its window is in $shot"
echo "Press Ctrl-C to stop it."
wait "$host_pid"
