#!/usr/bin/env bash
# quillory-cli vanity: a short search prints a verified key document whose phrase the wallet
# import turns into the same address; the benchmark prints its rate; bad input fails cleanly.
set -euo pipefail
cli="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

doc=$("$cli" vanity 2 --threads 2 2>/dev/null)
pkh=$(node -e 'const d = JSON.parse(require("fs").readFileSync(0, "utf8")); console.log(d.pkh)' <<<"$doc")
phrase=$(node -e 'const d = JSON.parse(require("fs").readFileSync(0, "utf8")); console.log(d.mnemonic)' <<<"$doc")
[[ "$pkh" == 2* ]] || fail "address $pkh does not start with 2"
imported=$(printf "%s" "$phrase" | "$cli" key address) || fail "the phrase does not import"
[[ "$imported" == "$pkh" ]] || fail "import gives $imported, search gave $pkh"

bench=$("$cli" vanity --benchmark 1 --threads 1)
node -e 'const b = JSON.parse(process.argv[1]); if (!(b.candidatesPerSecond > 0) || b.threads !== 1) process.exit(1)' "$bench" \
  || fail "benchmark output: $bench"

set +e
err=$("$cli" vanity n0ck 2>&1 >/dev/null); code=$?
set -e
[[ $code -eq 1 && "$err" == "This prefix cannot match."* ]] || fail "impossible prefix: $code $err"
set +e
"$cli" vanity 2>/dev/null; code=$?
set -e
[[ $code -eq 2 ]] || fail "missing prefix gave $code"
echo ok
