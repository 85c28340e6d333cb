#!/usr/bin/env bash
# Builds the .deb from the current build tree, installs it into a scratch dpkg root (no
# container, no root privileges needed), checks the installed files and the package's metadata
# with Debian's own validators, and checks that removing it leaves nothing behind.
set -euo pipefail
build_dir=$1
app_id=io.vorn.quillory.desktop
package=quillory-desktop

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(ls "$scratch"/out/${package}_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libsoup-3.0-0 libbrotli1 glib-networking; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
dpkg_root -i "$deb" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "dpkg -i failed"; }

expected=(
  usr/bin/quillory
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/lib/udev/rules.d/70-quillory-device.rules
  usr/share/doc/$package/copyright
  usr/share/doc/$package/changelog.gz
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "missing after install: /$file"
done
# Nothing beyond the listed files: each file the package installs is one this test knows.
unexpected=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' |
  grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$unexpected" ] || fail "files the test does not know: $unexpected"
[ -x "$root/usr/bin/quillory" ] || fail "/usr/bin/quillory is not executable"
for size in 16 48 512; do
  identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" |
    grep -qx "${size}x${size}" || fail "icon of size $size has the wrong dimensions"
done
grep -q '^Exec=quillory %u$' "$root/usr/share/applications/$app_id.desktop" ||
  fail "desktop entry does not pass the handoff link to the program"
grep -q 'x-scheme-handler/quillory;' "$root/usr/share/applications/$app_id.desktop" ||
  fail "desktop entry does not handle quillory: links"
grep -q 'ATTRS{idVendor}=="303a", ATTRS{idProduct}=="2001", TAG+="uaccess"' \
  "$root/usr/lib/udev/rules.d/70-quillory-device.rules" || fail "udev rule does not grant uaccess"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log" >&2; fail "appstreamcli rejects the metainfo"; }
lintian --fail-on error,warning --suppress-tags no-manual-page "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian reports errors or warnings"; }

dpkg_root -r "$package" >"$scratch/remove.log" 2>&1 || { cat "$scratch/remove.log" >&2; fail "dpkg -r failed"; }
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || fail "files left after dpkg -r: $left"
left_dirs=$(cd "$root" && find . -path ./var -prune -o -type d ! -name . -print)
[ -z "$left_dirs" ] || fail "folders left after dpkg -r: $left_dirs"
echo "debian package: installed, validated and removed cleanly ($(basename "$deb"))"
