#!/usr/bin/env bash
# Starts the wallet. Without a display it runs under Xvfb and saves a screenshot of the window,
# so that a newcomer on a headless machine still sees it run.
set -euo pipefail
cd "$(dirname "$0")/.."
host=build/bin/quillory

if [ -n "${DISPLAY:-}" ]; then
  exec "$host" "$@"
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $host_pid $xvfb_pid 2>/dev/null || true' EXIT INT TERM
export DISPLAY="$display"
sleep 1
"$host" "$@" &
host_pid=$!
sleep 6
shot="$PWD/build/screenshots/quillory-run.png"
mkdir -p "$(dirname "$shot")"
if window=$(xwininfo -root -tree | awk '/"Quillory"/ {print $1; exit}') && [ -n "$window" ]; then
  import -window "$window" "$shot"
else
  import -window root "$shot"
fi
echo "Quillory is running headless on display $display; its window is in $shot"
echo "Press Ctrl-C to stop it."
wait "$host_pid"
