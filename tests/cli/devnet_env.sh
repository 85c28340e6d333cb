# Sourced by the command-line tests: a fresh devnet on a free port ($url), the shared checks,
# and the helpers post and field. Expects $devnet to be set. Blocks come only from the tests'
# own POST /devnet/mine: a timed block falling between two faucet requests would split notes the
# checks expect in one block.
work="$(mktemp -d)"
"$devnet" --port 0 --data "$work" --block-interval 0 > "$work/out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q "listening on" "$work/out" && break; sleep 0.1; done
url="$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/out" | head -1)"

# shellcheck source=../support/cli_checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/cli_checks.sh"
post() {
  python3 -c "import sys, urllib.request; urllib.request.urlopen(urllib.request.Request(sys.argv[1], sys.argv[2].encode(), method='POST'))" "$url$1" "$2"
}
field() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1], {'d': d, 'json': json}))" "$1"; }
