# Sourced by scripts that need a display: starts a private Xvfb when none is set and stops it on
# exit.
if [ -z "${DISPLAY:-}" ]; then
  for _ in 1 2 3 4 5; do
    candidate=":$((200 + RANDOM % 500))"
    [ -e "/tmp/.X${candidate#:}-lock" ] && continue
    Xvfb "$candidate" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    quillory_xvfb_pid=$!
    export DISPLAY="$candidate"
    trap 'kill "$quillory_xvfb_pid" 2>/dev/null || true' EXIT
    sleep 1
    break
  done
fi
