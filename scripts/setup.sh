#!/usr/bin/env bash
# Installs everything the build, the tests and `make run` need on a fresh Debian 12 machine.
# Idempotent: a second run finds everything in place and only checks.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates python3
  clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev libglib2.0-dev glib-networking
  libhidapi-dev libudev-dev libbrotli-dev brotli nlohmann-json3-dev libsodium-dev
  protobuf-compiler libprotobuf-dev libsqlite3-dev sqlite3
  xvfb xauth x11-utils imagemagick webkit2gtk-driver fonts-dejavu-core fonts-noto-color-emoji
  emscripten autoconf automake libtool
  chromium nodejs
)

# Packaging and updates: the .deb and its checks, icon rendering, release signing in tests.
DEBIAN_PACKAGES+=(
  dpkg-dev fakeroot lintian desktop-file-utils appstream librsvg2-bin minisign openssl libglib2.0-bin
)

missing=()
for pkg in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
