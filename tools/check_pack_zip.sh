#!/bin/sh
# tools/pack-zip.sh gives the same bytes for the same files from any folder,
# whatever their times, modes and the umask: entries sorted, no extra
# fields, every time SOURCE_DATE_EPOCH.
#
#   tools/check_pack_zip.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v zip >/dev/null || { echo "zip is not installed: the zip's packing is not checked"; exit 77; }
status=0
fail() { echo "FAIL: $*"; status=1; }
for side in one two; do
  mkdir -p "$work/$side/a folder"
  printf 'MZ a program\n' > "$work/$side/a folder/kettochi.exe"
  printf '<!doctype html>\n' > "$work/$side/a folder/kettochi.html"
  printf 'README\r\n' > "$work/$side/a folder/README.txt"
done
# The second side as another checkout would have it: other times, other modes.
touch -d '2001-02-03 04:05:06' "$work/two/a folder/README.txt"
chmod 0600 "$work/two/a folder/kettochi.html"
chmod 0700 "$work/two/a folder/kettochi.exe"
SOURCE_DATE_EPOCH=1766204398 sh "$src/tools/pack-zip.sh" "$work/one.zip" "$work/one/a folder" \
  kettochi.exe kettochi.html README.txt || fail "pack-zip failed"
(umask 077 && cd "$work" && SOURCE_DATE_EPOCH=1766204398 TZ=Asia/Tokyo sh "$src/tools/pack-zip.sh" two.zip \
  "two/a folder" README.txt kettochi.html kettochi.exe) || fail "pack-zip failed"
cmp -s "$work/one.zip" "$work/two.zip" || fail "the same files packed from two folders differ"
python3 - "$work/one.zip" <<'PY' || status=1
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = [i.filename for i in z.infolist()]
faults = []
if names != sorted(names):
    faults.append(f"entries not sorted: {names}")
for i in z.infolist():
    if i.extra:
        faults.append(f"{i.filename} has extra fields {i.extra!r}")
    if i.date_time != (2025, 12, 20, 4, 19, 58):
        faults.append(f"{i.filename} is dated {i.date_time}, not SOURCE_DATE_EPOCH in UTC (an even second, as a zip keeps them)")
for f in faults:
    print("FAIL:", f)
sys.exit(1 if faults else 0)
PY
[ $status -eq 0 ] && echo "the same zip from both folders, sorted, no extra fields, dated SOURCE_DATE_EPOCH"
exit $status
