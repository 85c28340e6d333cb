#!/usr/bin/env bash
# The key, sign, verify and shamir command groups end to end, on the published test phrase.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=../support/cli_checks.sh
source "$here/../support/cli_checks.sh"
point="319Um6cwqbJEVdB31gpcPjrS2LMYkw9V75BMiMNLtzKNKN3SGxR3AFwbNJDKJhvUuxBTmCheUuXxwfyJKQmGEguWkoheGj3D72cNXA9aCvCHvUyAS5XstdRpcV63wcFJyGbX"
zprv="zprvLxxkCBq3s5HYzkNSnNvg5ZErjFrPgrZCzZjM4b58aTfkXHwgKEwnHjV53XDAdigatnUpSNcBQmvRKgABgyXy4BBfNspB9v2hmqGqyRxVWFEQ"

check "address of phrase" "$address" "$(echo "$phrase" | "$cli" key address)"
check "address of zprv" "$address" "$(echo "$zprv" | "$cli" key address)"
zpub="zpub2kRJ7D6VCvzVfDjWPrV7BYAX62hEe3qndz8WBpkSoKDrBfU25n2dZ3s5PopJatFLBhZyqKRkPaQgmw3ejL1TxLQmkZV1PvHPDiaPvhAUrgeQhqMcpBsqXeLQRAfSNBKcjmv4vsWfUyMB4rGCaTiLLdwBR5DkqPe6tfSXhsYvv7gcZP1YdrSjfCMEMg2kvv24HyHR"
check "address of zpub" "$address" "$(echo "$zpub" | "$cli" key address)"
check "address of point" "$address" "$(echo "$point" | "$cli" key address)"
check "wallet record" 1 "$(echo "$phrase" | "$cli" key wallet | grep -c "\"extendedPrivateKey\":\"$zprv\"")"
check "info" '{"kind":"private","protocol_version":1,"depth":0,"index":0,"parent_fingerprint_hex":"00000000"}' "$("$cli" key info "$zprv")"
check "bad phrase" "expected 24 mnemonic words, received 12" \
  "$(echo "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about" | "$cli" key wallet 2>&1 || true)"

# keys.export in the chain's layout: seed, master public coil, master private coil.
python3 -c "import sys; open('keys.export', 'wb').write(bytes.fromhex(sys.argv[1]))" \
  "$(tr -d '\n' < "$here/data/keys-export-sample.hex")"
check "keyfile" "{\"seedphrases\":[\"$phrase\"],\"coil_pub_count\":1,\"coil_prv_count\":1,\"label_count\":0,\"watch_count\":0,\"entry_count\":3,\"versions\":[1]}" \
  "$("$cli" key keyfile keys.export)"

echo "$phrase" | "$cli" sign message -m hello > /dev/null
check "message.sig" "0508a06051c6030477cfdaea0193a8db628020db3a48386083c87cfc00811f48ee768000a31d461bf87a9c6ec1809fed8df30ef85a590bfa0001060c7b7780807bc419392013e02070c0b7833010066c7915870b7c7fd66727" \
  "$(od -An -v -tx1 message.sig | tr -d ' \n')"
check "verify valid" valid "$("$cli" verify message --key "$point" --sig message.sig -m hello)"
check "verify other message" invalid "$("$cli" verify message --key "$point" --sig message.sig -m hellO || true)"
check "verify with an address" "enter the signer's public key (its 132-character point text), not an address" \
  "$("$cli" verify message --key "$address" --sig message.sig -m hello 2>&1 || true)"
echo "$zprv" | "$cli" sign hash "$address" -o mine.sig > /dev/null
check "verify hash" valid "$("$cli" verify hash --key "$point" --sig mine.sig "$address")"

echo "$zprv" | "$cli" shamir split -k 2 -n 3 > shares 2> /dev/null
coil="41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6bc38729eb465fbd33e6e0053f04feb736b1e8001052a388725e955c4dd821d132"
check "combine 1+3" "$coil" "$(sed -n '1p;3p' shares | "$cli" shamir combine)"
check "combine one" "combine failed: NotEnough" "$(head -1 shares | "$cli" shamir combine 2>&1 || true)"
check "split bounds" "Choose 2–16 shares and a threshold between 2 and the total" \
  "$(echo "$coil" | "$cli" shamir split -k 1 -n 3 2>&1 || true)"

finish cli
