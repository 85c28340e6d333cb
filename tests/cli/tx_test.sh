#!/usr/bin/env bash
# quillory-cli tx against a real local provider: a payment built from the wallet's own note
# records and accepted by the devnet, an unsigned draft signed and checked, send-all, a payment
# sent through the provider's relay, refusals.
set -euo pipefail
cli="$1"
devnet="$2"
# shellcheck source=devnet_env.sh
source "$(dirname "$0")/devnet_env.sh"
payee_phrase="abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon art"
payee="$(echo "$payee_phrase" | "$cli" wallet login --provider "$url" | field 'd["address"]')"
submit() { # submit BASE64_RAW_TX: the devnet's verdict
  python3 -c "import base64,sys,urllib.request; print(urllib.request.urlopen(urllib.request.Request(sys.argv[1], base64.b64decode(sys.argv[2]), method='POST')).read().decode())" "$url/devnet/submit" "$1"
}

post /devnet/faucet "{\"address\":\"$address\",\"amount\":65536000}" > /dev/null
post /devnet/faucet "{\"address\":\"$address\",\"amount\":300}" > /dev/null
post /devnet/mine '{"count":1}' > /dev/null
echo "$phrase" | "$cli" wallet notes --provider "$url" > "$work/notes.json"

# A signed payment, accepted as block processing would accept it.
echo "$phrase" | "$cli" tx build --notes "$work/notes.json" --to "$payee:655360" > "$work/paid.json"
check "build result" "True True True" "$(field '" ".join(str(k in d) for k in ["base64Tx", "feePaid", "txId"])' < "$work/paid.json")"
field 'd["base64Tx"]' < "$work/paid.json" > "$work/paid.b64"
raw="$("$cli" tx convert --to raw "$work/paid.b64")"
check "accepted" "True" "$(submit "$raw" | field 'd["accepted"]')"

# An unsigned draft for a device: signed by the key, then checked against the draft.
"$cli" tx build --unsigned --from "$address" --notes "$work/notes.json" --to "$payee:65536" \
  | field 'd["base64Tx"]' > "$work/draft.b64"
echo "$phrase" | "$cli" tx sign "$work/draft.b64" | field 'd["base64Tx"]' > "$work/signed.b64"
check "verify draft" "True" "$("$cli" tx verify-draft "$work/draft.b64" "$work/signed.b64" | field 'd["ok"]')"
check "unsigned is not signed" "transaction is not fully signed" \
  "$("$cli" tx verify-draft "$work/draft.b64" "$work/draft.b64" 2>&1 || true)"

# Send all of a balance too small for the fee, and a bad recipient.
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["notes"]=[n for n in d["notes"] if n["assets"]==300]; json.dump(d, open(sys.argv[2],"w"))' "$work/notes.json" "$work/small.json"
check "max too small" "balance does not cover the network fee" \
  "$("$cli" tx max --notes "$work/small.json" --from "$address" --to "$payee" 2>&1 || true)"
check "too little" "insufficient funds" \
  "$(echo "$phrase" | "$cli" tx build --notes "$work/small.json" --to "$payee:200" 2>&1 || true)"
check "bad recipient" "invalid recipient address: " \
  "$(echo "$phrase" | "$cli" tx build --notes "$work/notes.json" --to "0OIl:5" 2>&1 | cut -c1-27 || true)"

# wallet send: planned from the provider's notes, submitted through its gRPC-web relay and
# found in the next block by the payee's balance; too little money is refused before sending.
post /devnet/mine '{"count":1}' > /dev/null
before="$(echo "$payee_phrase" | "$cli" wallet balance --provider "$url" | field 'd["nicks"]')"
echo "$phrase" | "$cli" wallet send --provider "$url" --to "$payee:123456" > "$work/sent.json"
check "send result" "True True True" \
  "$(field '" ".join(str(d.get(k) not in (None, "", 0)) for k in ["txId", "fee", "submissionStatus"])' < "$work/sent.json")"
post /devnet/mine '{"count":1}' > /dev/null
check "send in the next block" "$((before + 123456))" \
  "$(echo "$payee_phrase" | "$cli" wallet balance --provider "$url" | field 'd["nicks"]')"
set +e
refusal="$(echo "$phrase" | "$cli" wallet send --provider "$url" --to "$payee:900000000000000" 2>&1 > /dev/null)"
check "send refusal exit" "1" "$?"
set -e
check "send refusal message" "insufficient funds" "$refusal"

finish "tx cli"
