#!/usr/bin/env bash
# cmake --install into a scratch root: the files land in the standard places,
# the icons are PNGs of their sizes, and the desktop entry and the AppStream
# metadata pass their validators.
#   package_install.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/package_common.sh"
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is needed (Debian packages desktop-file-utils, appstream)"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || { cat "$root.log"; fail "cmake --install"; }
rm -f "$root.log"

diff -u <(expected_files usr) <(found_files "$root") || fail "installed files differ from the expected list"
[ -x "$root/usr/bin/velinora" ] || fail "the program is not executable"

for s in "${ICON_SIZES[@]}"; do
  icon=$root/usr/share/icons/hicolor/${s}x${s}/apps/$APP_ID.png
  is_png "$icon" || fail "$icon is not a PNG"
  [ "$(png_size "$icon")" = "${s}x${s}" ] || fail "$icon is $(png_size "$icon"), not ${s}x${s}"
done

desktop=$root/usr/share/applications/$APP_ID.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out"; fail "desktop-file-validate"; }
echo "$out"
! grep -Eq 'error:|warning:' <<<"$out" || fail "desktop-file-validate reports problems"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = "Велинора" ] || fail "Name is '$(key Name)'"
[ "$(key Categories)" = "Education;Science;" ] || fail "Categories are '$(key Categories)'"
[ "$(key Exec)" = "velinora" ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = "$APP_ID" ] || fail "Icon is '$(key Icon)'"
[ "$(key Type)" = "Application" ] || fail "Type is '$(key Type)'"
# Cyrillic letters are two bytes in UTF-8, the first of them D0 or D1.
LC_ALL=C grep -q $'^Comment=.*[\xd0\xd1][\x80-\xbf]' "$desktop" || fail "the Comment is not Russian"

metainfo=$root/usr/share/metainfo/$APP_ID.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || { echo "$out"; fail "appstreamcli validate"; }
echo "$out"
grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metadata names another component"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch the installed desktop entry"
grep -Eq '<image>https?://[^<]+\.png</image>' "$metainfo" || fail "the metadata has no screenshot"
grep -q '<description>' "$metainfo" || fail "the metadata has no description"
grep -q '@[A-Z_]*@' "$metainfo" && fail "the metadata keeps an unfilled placeholder"
echo "installed files, icons, desktop entry and metadata are in order"
