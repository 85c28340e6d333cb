#!/usr/bin/env bash
# Builds libsodium for WebAssembly from Debian's source package into build/wasm-deps/libsodium.
# Idempotent: when the static library of the same source version is already installed there,
# it does nothing. Needs root once (it adds a deb-src entry for bookworm main to apt's sources).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

PREFIX=$ROOT/build/wasm-deps/libsodium
WORK=$ROOT/build/wasm-deps/src
STAMP=$PREFIX/.built-from
SOURCES_FILE=/etc/apt/sources.list.d/quillory-deb-src.sources
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Argon2 dominates unlock time; without assembly in WebAssembly, SIMD auto-vectorisation of its
# block function is what keeps it close to native speed.
WASM_CFLAGS="-O3 -msimd128"

source_version() {
  apt-cache showsrc libsodium 2>/dev/null | awk '/^Version:/ {print $2; exit}'
}

ensure_deb_src() {
  if [ -z "$(source_version)" ]; then
    if [ ! -f "$SOURCES_FILE" ]; then
      echo "build-libsodium-wasm: adding a deb-src entry for bookworm main"
      cat >"$SOURCES_FILE" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    fi
    apt-get update -qq
  fi
  version=$(source_version)
  if [ -z "$version" ]; then
    echo "build-libsodium-wasm: apt knows no source package for libsodium" >&2
    exit 1
  fi
}

# A finished build leaves its stamp last, so a stamp means a complete install. Set
# QUILLORY_FORCE_LIBSODIUM=1 to rebuild anyway (for example after a Debian security update).
if [ -f "$PREFIX/lib/libsodium.a" ] && [ -f "$STAMP" ] && [ "${QUILLORY_FORCE_LIBSODIUM:-0}" != 1 ]; then
  echo "build-libsodium-wasm: $(cat "$STAMP") already built in $PREFIX"
  exit 0
fi

ensure_deb_src

rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
apt-get source --download-only libsodium >/dev/null
orig=$(ls libsodium_*.orig.tar.* | head -n1)
mkdir tree
tar -xf "$orig" -C tree --strip-components=1
cd tree

# The packaged autogen.sh would fetch newer config.guess/config.sub from the network: the ones
# automake installs know the wasm32 host already.
DO_NOT_UPDATE_CONFIG_SCRIPTS=1 ./autogen.sh -s >autogen.log 2>&1
emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$PREFIX" \
  --disable-shared --enable-static --without-pthreads --disable-ssp --disable-asm \
  CFLAGS="$WASM_CFLAGS" >configure.log
emmake make -j"$(nproc)" >make.log
rm -rf "$PREFIX"
emmake make install >install.log
echo "$version" >"$STAMP"
cd "$ROOT"
rm -rf "$WORK"
echo "build-libsodium-wasm: installed libsodium $version into $PREFIX"
