#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB: the package holds the program's files, depends on what it
# loads and satisfies lintian; unpacked into a scratch root, its program opens
# its window under Xvfb.
#   package_deb.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/package_common.sh"
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is needed (Debian package dpkg-dev)"
command -v lintian >/dev/null || fail "lintian is needed (Debian package lintian)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "velinora_${version}_${arch}.deb" ] || fail "package file is $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velinora ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "Maintainer or Description is empty"
[ "$(field Section)" = science ] && [ "$(field Priority)" = optional ] || fail "Section or Priority is wrong"
# The renderer's lanes come from Highway's run-time library.
grep -q "libhwy1" <<<"$(field Depends)" || fail "Depends names no libhwy1: $(field Depends)"

# lintian: no error and no warning.
out=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
echo "$out"
! grep -Eq '^[EW]: ' <<<"$out" || fail "lintian reports errors or warnings"

# Depends: each alternative group, split and without version constraints.
depends=$(field Depends)
echo "Depends: $depends"
groups=$(tr ',' '\n' <<<"$depends" | sed -E 's/\([^)]*\)//g; s/[[:space:]]+/ /g; s/^ //; s/ $//')
has_group() { grep -qxF "$1" <<<"$groups" || fail "Depends lacks '$1'"; }
# From the binary (shlibdeps):
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6openglwidgets6 libfftw3-double3; do has_group "$lib"; done
# Loaded at run time, so named by hand:
has_group "qt6-qpa-plugins"
has_group "fonts-liberation2 | fonts-dejavu-core"
has_group "qt6-translations-l10n"
has_group "qt6-image-formats-plugins"
has_group "libgl1-mesa-dri"
# Every group names a package that Debian has: one of each is installed here.
while IFS= read -r group; do
  ok=no
  for alt in ${group//|/ }; do
    dpkg-query -W -f='${Status}' "$alt" 2>/dev/null | grep -q "install ok installed" && ok=yes
  done
  [ "$ok" = yes ] || fail "no package of '$group' is installed here"
done <<<"$groups"

root=$work/root
dpkg-deb -x "$deb" "$root"
diff -u <(expected_files usr) <(found_files "$root") || fail "packaged files differ from the expected list"
# Owned by root, the program executable and the data readable by all.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2}' | while read -r mode owner; do
  [ "$owner" = root/root ] || fail "a file is owned by $owner"
  case $mode in -rwxr-xr-x|-rw-r--r--) ;; *) fail "a file has mode $mode" ;; esac
done
program=$root/usr/bin/velinora
[ "$(stat -c %a "$program")" = 755 ] || fail "the program's mode is $(stat -c %a "$program")"
readelf -d "$program" | grep -Eq 'RPATH|RUNPATH' && fail "the program carries a library search path"
missing=$(ldd "$program" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"

# The unpacked program opens its window on a real X server.
"$here/smoke_xcb.sh" "$program" || fail "the unpacked program did not open its window"
# and integrates heights through FFTW with no display.
heights=$work/heights.png
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" recover --surface hills --size 64 --model matte \
  --source 30:20 --source -30:20 --source 0:-35 --integrate fft -o "$heights") || fail "recover --integrate failed"
grep -q '^heights (fft): rms ' <<<"$out" && [ -s "$heights" ] || fail "recover --integrate printed '$out'"
echo "package $(basename "$deb") is in order"
