#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The design's control names stand in one table of the sources, the one that
# maps each control's role to its object name; nowhere else does the code
# spell them.
#   tests/design_names.sh SOURCE_DIR
set -u
src=$1
table=window/app/formcontrols.h
[ -f "$src/$table" ] || { echo "no table $src/$table" >&2; exit 1; }
found=$(cd "$src" && {
  grep -rn 'Text[0-9]\|Grafik\|Indikator\|Command[0-9]\|Label[0-9]\|ПрорисовкаПрофиля' .
  grep -rnw 'Line1[4-7]\|Shape[1-3]\|Option[12]\|Picture1\|Timer1\|Image1' .
} | grep -v "^\./$table:" | sort -u)
if [ -n "$found" ]; then
  echo "design names outside $table:" >&2
  echo "$found" >&2
  exit 1
fi
echo "design names only in $table"
