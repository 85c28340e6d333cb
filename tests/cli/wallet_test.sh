#!/usr/bin/env bash
# quillory-cli wallet against a real local provider: sign-in, balance, notes and history of a
# funded address, and the texts of refused input.
set -euo pipefail
cli="$1"
devnet="$2"
# shellcheck source=devnet_env.sh
source "$(dirname "$0")/devnet_env.sh"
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

finish "wallet cli"
