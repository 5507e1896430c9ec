#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on a clean Debian 12: builds it in build-package/, checks
# it with lintian, makes a minimal bookworm root with mmdebstrap from this
# machine's own apt mirrors, installs the package there with apt so that only
# its declared dependencies bring in Qt and the fonts, and opens its window
# there on the xcb platform under Xvfb.
#   scripts/package-test.sh
set -euo pipefail

# The installed program must also answer --version (CHECK_VERSION=0 skips it).
CHECK_VERSION=${CHECK_VERSION:-1}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Run by mmdebstrap as a customize hook, with the root as $2: everything that
# happens inside the new root.
if [ "${1:-}" = --in-root ]; then
  root=$2
  deb=/tmp/$3
  version=$4
  CHECK_VERSION=$5
  in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
  apt_install() { in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"; }
  installed() { in_root dpkg-query -W -f='${Package}\n' | LC_ALL=C sort; }
  brought_in() { grep -E '^(libqt6|qt6-|fonts-|fontconfig)' || true; }

  [ -z "$(installed | brought_in)" ] || fail "the new root has Qt or fonts before the package"
  before=$(installed)
  apt_install "$deb"
  with_package=$(installed)
  echo "The package brought in: $(comm -13 <(echo "$before") <(echo "$with_package") | brought_in | tr '\n' ' ')"
  for needed in libqt6widgets6 libqt6openglwidgets6 libfftw3-double3 libhwy1 qt6-qpa-plugins qt6-translations-l10n \
                qt6-image-formats-plugins libgl1-mesa-dri; do
    grep -qx "$needed" <<<"$with_package" || fail "installing the package did not bring in $needed"
  done
  grep -Eqx 'fonts-liberation2|fonts-dejavu-core' <<<"$with_package" || fail "installing the package brought in no font"

  # The test tools must add neither Qt nor a font.
  apt_install xvfb xauth x11-utils
  extra=$(comm -13 <(echo "$with_package") <(installed) | brought_in)
  [ -z "$extra" ] || fail "the test tools brought in $extra"

  in_root test -x /usr/bin/velinora || fail "the package installed no /usr/bin/velinora"
  in_root test -f /usr/share/man/man1/velinora.1.gz || fail "the package installed no manual page"
  if [ "$CHECK_VERSION" = 1 ]; then
    out=$(in_root timeout 10 velinora --version) || fail "velinora --version failed"
    echo "velinora --version in the new root: $out"
    grep -qF "$version" <<<"$out" || fail "velinora --version printed '$out'"
  fi
  # Heights through FFTW, with no display.
  out=$(in_root timeout 60 velinora recover --surface hills --size 64 --model matte \
    --source 30:20 --source -30:20 --source 0:-35 --integrate fft -o /tmp/heights.png) ||
    fail "velinora recover --integrate failed"
  echo "velinora recover --integrate in the new root: $out"
  grep -q '^heights (fft): rms ' <<<"$out" && in_root test -s /tmp/heights.png ||
    fail "velinora recover --integrate printed '$out'"

  # The window, captioned "Велинора" (with --language en "Velinora"), within
  # 20 s; the program is then killed.
  # The arguments go by the environment: xvfb-run would take an option as its own.
  for run in "Велинора" "Velinora --language en"; do
    read -r title arguments <<<"$run"
    in_root env TITLE="$title" ARGUMENTS="$arguments" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      title=$TITLE
      QT_QPA_PLATFORM=xcb velinora $ARGUMENTS &
      pid=$!
      for _ in $(seq 1 200); do
        if xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; then
          kill "$pid"; wait "$pid" 2>/dev/null
          echo "window $title appeared in the new root"
          exit 0
        fi
        kill -0 "$pid" 2>/dev/null || { echo "velinora ended before its window appeared" >&2; exit 1; }
        sleep 0.1
      done
      kill "$pid"
      echo "no window captioned $title within 20 s" >&2
      exit 1
    ' || fail "the installed program did not open its window"
  done
  exit 0
fi

cd "$(dirname "$0")/.."
self=$PWD/scripts/package-test.sh
. scripts/common.sh
start=$SECONDS
lap=$SECONDS
took() {
  echo "== $1: $((SECONDS - lap)) s"
  lap=$SECONDS
}

install_missing "${BUILD_PACKAGES[@]}" dpkg-dev lintian mmdebstrap
took "tools"

build=build-package
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_TESTS=OFF
rm -f "$build"/velinora_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/velinora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=$PWD/${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
took "build and cpack"

lintian_out=$(lintian --tag-display-limit 0 -i "$deb" 2>&1) || true
echo "$lintian_out"
! grep -Eq '^[EW]: ' <<<"$lintian_out" || fail "lintian reports errors or warnings"
echo "lintian: no error and no warning"
took "lintian"

# This machine's Debian 12 mirrors, as one-line sources: sources.list,
# *.list and deb822 *.sources, bookworm suites only.
host_sources() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && files+=("$f"); done
  [ ${#files[@]} -gt 0 ] &&
    sed -E 's/#.*//; s/\[[^]]*\]//' "${files[@]}" | awk '$1 == "deb" && $3 ~ /^bookworm/ {$1 = $1; print}'
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(  i, j, u, s, n, m) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
            if (s[j] ~ /^bookworm/) print "deb", u[i], s[j], components
        }
        types = uris = suites = components = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
      key == "types" { types = $0 } key == "uris" { uris = $0 } key == "suites" { suites = $0 }
      key == "components" { components = $0 } key == "enabled" { enabled = tolower($0) }
      END { flush() }' "$f"
  done
}
mapfile -t mirrors < <(host_sources | awk '!seen[$0]++')
[ ${#mirrors[@]} -gt 0 ] || fail "this machine has no Debian 12 apt source"
printf 'mirror: %s\n' "${mirrors[@]}"

work=$(mktemp -d)
# apt's download user must reach the new root; the removal never crosses into
# a mount point that a stopped run may have left.
chmod 755 "$work"
trap 'rm -rf --one-file-system "$work"' EXIT
# As root, mmdebstrap's root mode mounts /proc, /sys and /dev in the new root
# for the hooks and unmounts them again.
mmdebstrap --mode=root --variant=apt --format=directory \
  --customize-hook="copy-in '$deb' /tmp" \
  --customize-hook="'$self' --in-root \"\$1\" '$(basename "$deb")' '$version' '$CHECK_VERSION'" \
  bookworm "$work/root" "${mirrors[@]}"
took "clean root, install and window"

echo "package test passed in $((SECONDS - start)) s"
