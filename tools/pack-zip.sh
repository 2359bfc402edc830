#!/bin/sh
# A zip that the same files always give in the same bytes:
#
#   tools/pack-zip.sh ZIP DIR NAME...
#
# packs the files NAME... of DIR into ZIP, in sorted order, with no extra
# fields (zip -X: no owner, no times of its own) and each file's time the
# same: SOURCE_DATE_EPOCH where it is set (a release sets it from the last
# commit), in UTC, as a zip keeps times without a zone. Modes as a plain
# checkout has them, whatever the umask.
set -e
zip=$1
dir=$2
shift 2
command -v zip >/dev/null || { echo "pack-zip: zip is not installed (sudo apt-get install zip)" >&2; exit 1; }
case $zip in /*) ;; *) zip=$(pwd)/$zip ;; esac
rm -f "$zip"
cd "$dir"
names=$(printf '%s\n' "$@" | LC_ALL=C sort)
for name in $names; do
  case $name in *.exe) chmod 0755 "$name" ;; *) chmod 0644 "$name" ;; esac
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then touch -d "@$SOURCE_DATE_EPOCH" "$name"; fi
done
# shellcheck disable=SC2086
TZ=UTC0 zip -q -X -9 "$zip" $names
