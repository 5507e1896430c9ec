# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the package tests: what an installed Velinora consists of.
APP_ID=org.velinora.velinora
ICON_SIZES=(16 32 48 64 128 256)

# The files below an install prefix, one a line, sorted.
expected_files() {
  local prefix=$1
  {
    echo "$prefix/bin/velinora"
    echo "$prefix/share/applications/$APP_ID.desktop"
    echo "$prefix/share/metainfo/$APP_ID.metainfo.xml"
    echo "$prefix/share/man/man1/velinora.1.gz"
    echo "$prefix/share/doc/velinora/copyright"
    echo "$prefix/share/doc/velinora/changelog.gz"
    for s in "${ICON_SIZES[@]}"; do
      echo "$prefix/share/icons/hicolor/${s}x${s}/apps/$APP_ID.png"
    done
  } | LC_ALL=C sort
}

# The files found under a root directory, as paths relative to it, sorted.
found_files() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Width and height of a PNG from its header.
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}

is_png() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = "89504e470d0a1a0a" ]
}

# gzip -9n: best compression (XFL 2), no file name and no time stamp, so that
# the same text always gives the same bytes.
is_reproducible_gzip() {
  local header
  header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
  [ "${header:0:6}" = 1f8b08 ] && [ "${header:6:10}" = 0000000000 ] && [ "${header:16:2}" = 02 ] &&
    gzip -t "$1"
}
