#!/bin/sh
# Every manual page renders without a single troff warning, as
# `man --warnings` shows it at 80 columns and at 60: groff with every
# warning on (-ww), after preconv, as man-db runs it.
#
#   check_man.sh PAGE...
set -u
if ! command -v groff >/dev/null || ! command -v preconv >/dev/null; then
  echo "groff is not installed: the manual pages are not checked"
  exit 77
fi
status=0
for page in "$@"; do
  for width in 80 60; do
    # man-db's line length: the width less two columns, as -rLL.
    warnings=$(preconv -e UTF-8 "$page" | groff -man -Tutf8 -ww -rLL=$((width - 2))n -z 2>&1)
    if [ -n "$warnings" ]; then
      echo "$page at $width columns:"
      echo "$warnings"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "no troff warning in $*"
exit $status
