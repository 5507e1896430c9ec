#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a scratch root: the files land in the standard places,
# the icons are PNGs of their sizes, the desktop entry and the AppStream
# metadata pass their validators, and the manual page and the Debian
# documentation are there, compressed reproducibly.
#   package_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/package_common.sh"
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is needed (Debian packages desktop-file-utils, appstream, man-db)"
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
[ "$(key Name)" = "Velinora" ] || fail "Name is '$(key Name)'"
[ "$(key 'Name\[ru\]')" = "Велинора" ] || fail "Name[ru] is '$(key 'Name\[ru\]')'"
[ "$(key Categories)" = "Education;Science;" ] || fail "Categories are '$(key Categories)'"
[ "$(key Exec)" = "velinora" ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = "$APP_ID" ] || fail "Icon is '$(key Icon)'"
[ "$(key Type)" = "Application" ] || fail "Type is '$(key Type)'"
# English untranslated, Russian under [ru]: Cyrillic letters are two bytes in
# UTF-8, the first of them D0 or D1.
for k in Name GenericName Comment Keywords; do
  LC_ALL=C grep -q $'^'"$k"$'=.*[\xd0\xd1][\x80-\xbf]' "$desktop" && fail "the untranslated $k is not English"
  LC_ALL=C grep -q $'^'"$k"$'\\[ru\\]=.*[\xd0\xd1][\x80-\xbf]' "$desktop" || fail "$k[ru] is not Russian"
done

metainfo=$root/usr/share/metainfo/$APP_ID.metainfo.xml
out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || { echo "$out"; fail "appstreamcli validate"; }
echo "$out"
notes=$(grep -E '^[EWIP]: ' <<<"$out" || true)
[ -z "$notes" ] || fail "appstreamcli validate --pedantic complains: $notes"
grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metadata names another component"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch the installed desktop entry"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metadata names no licence"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"/>" "$metainfo" ||
  fail "the metadata has no release $version"
grep -q '<description>' "$metainfo" || fail "the metadata has no description"
grep -q '@[A-Z_]*@' "$metainfo" && fail "the metadata keeps an unfilled placeholder"
grep -q 'https\?://' "$metainfo" && fail "the metadata points to a web site"

doc=$root/usr/share/doc/velinora
man_page=$root/usr/share/man/man1/velinora.1.gz
for gz in "$man_page" "$doc/changelog.gz"; do
  is_reproducible_gzip "$gz" || fail "$gz is not compressed with gzip -9n"
done

# The manual page renders without a warning and has its sections.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$man_page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man_page" 2>/dev/null | sed 's/.\x08//g')
zcat "$man_page" | grep -q "^\.TH VELINORA 1 .*\"velinora $version\"" || fail "the manual page is not of velinora $version"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" AUTHORS COPYRIGHT; do
  grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
done
for text in "-h, --help" "-v, --version" "velinora --version" "Russian" "GPL-3.0-or-later"; do
  grep -qF -- "$text" <<<"$page" || fail "the manual page does not say '$text'"
done

# Debian's machine-readable copyright file and the changelog of this version.
copyright=$doc/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
for line in 'Files: \*' 'Copyright: 2026 Velinora developers' 'License: GPL-3.0-or-later' \
            ' version 3 can be found in "/usr/share/common-licenses/GPL-3".'; do
  grep -qx "$line" "$copyright" || fail "the copyright file lacks the line '$line'"
done
zcat "$doc/changelog.gz" | head -1 | grep -q "^velinora ($version) " || fail "the changelog does not begin with $version"
cmp -s <(zcat "$doc/changelog.gz") "$here/../packaging/changelog" || fail "the changelog differs from packaging/changelog"
echo "installed files, icons, desktop entry, metadata, manual page and documentation are in order"
