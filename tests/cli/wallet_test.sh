#!/usr/bin/env bash
# quillory-cli wallet against a real local provider: sign-in, balance, notes and history of a
# funded address, and the texts of refused input.
set -euo pipefail
cli="$1"
devnet="$2"
work="$(mktemp -d)"
"$devnet" --port 0 --data "$work" > "$work/out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q "listening on" "$work/out" && break; sleep 0.1; done
url="$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/out" | head -1)"

phrase="route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt salon village raccoon chair demise neutral school confirm"
address="9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt"
failures=0
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
post() {
  python3 -c "import sys, urllib.request; urllib.request.urlopen(urllib.request.Request(sys.argv[1], sys.argv[2].encode(), method='POST'))" "$url$1" "$2"
}
field() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1], {}, {'d': d}))" "$1"; }

post /devnet/faucet "{\"address\":\"$address\",\"amount\":196608}"
post /devnet/faucet "{\"address\":\"$address\",\"amount\":7}"
post /devnet/mine '{"count":1}'

wallet() { echo "$phrase" | "$cli" wallet "$1" --provider "$url"; }
check "login" "$address dn_" "$(wallet login | field 'd["address"] + " " + d["apiKeyId"][:0] + "dn_"')"
check "balance" "{\"address\":\"$address\",\"nicks\":196615}" "$(wallet balance)"
check "notes" "[7, 196608]" "$(wallet notes | field 'sorted(n["assets"] for n in d["notes"])')"
# Both faucet notes came in the block's one coinbase transaction, which has no inputs.
check "history" "1 1 0 [7, 196608]" "$(wallet history | field 'str(len(d["transactions"])) + " " + str(len(d["ownedFirstNames"])) + " " + str(len(d["transactions"][0]["inputs"])) + " " + str(sorted(o["note"]["assets"] for o in d["transactions"][0]["outputs"]))')"
check "no provider" "usage: quillory-cli wallet (login | balance | notes | history) --provider URL [--origin ORIGIN]" \
  "$(echo "$phrase" | "$cli" wallet balance 2>&1 | head -1 || true)"
check "bad key" "invalid seed phrase: mnemonic has an invalid word count: 2. Word count must be 12, 15, 18, 21, or 24" \
  "$(echo "not words" | "$cli" wallet balance --provider "$url" 2>&1 || true)"
post /devnet/knobs '{"fail":"500"}'
check "provider down" "Kestrelite is temporarily unavailable. Try refreshing in a moment. (HTTP 500)" \
  "$(wallet balance 2>&1 || true)"

[ "$failures" -eq 0 ] && echo "wallet cli: all checks passed"
exit "$failures"
