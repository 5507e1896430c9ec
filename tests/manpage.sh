#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built manual page: groff formats it without a single warning, on
# PostScript as on a terminal; it has its sections; and its OPTIONS name
# every option that the program's own help lists.
#   tests/manpage.sh MAN_PAGE PROGRAM
set -u
page=$1
program=$2
fail() { echo "$*" >&2; exit 1; }
command -v groff >/dev/null || fail "groff is needed (Debian package groff-base)"

for device in "" -Tutf8; do
  warnings=$(groff -ww -man $device -z "$page" 2>&1) || fail "groff -ww -man $device -z failed: $warnings"
  [ -z "$warnings" ] || fail "groff -ww -man $device -z warns: $warnings"
done

# Plain text: no overstriking, no hyphenation, lines long enough for any entry.
text=$(groff -man -Tutf8 -rHY=0 -rLL=300n -P-cbou "$page" 2>/dev/null | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')
for heading in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" EXAMPLES AUTHORS COPYRIGHT; do
  grep -qx "$heading" <<<"$text" || fail "the manual page has no $heading section"
done
options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$text")

names=$(for command in "" render profile image recover photos sfs; do
          QT_QPA_PLATFORM=offscreen "$program" $command --help
        done | grep -oE '^  -[^ ]+(, -[^ ]+)?' | tr ',' '\n' | tr -d ' ' | sort -u)
[ -n "$names" ] || fail "the program's help lists no options"
for name in $names; do
  grep -qE -- "(^|[ ,])$name( |,|$)" <<<"$options" || fail "OPTIONS does not name $name"
done
echo "the manual page formats without a warning and names every option: $(tr '\n' ' ' <<<"$names")"
