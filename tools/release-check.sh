#!/bin/sh
# make release-check: `make release` of this commit from two clones at two
# different paths, with the same settings, and the two dist/ compared byte
# for byte; the clones are removed afterwards (KEEP=1 keeps them). Run by
# the Makefile, which gives MAKE, JOBS and the settings.
set -e
cd "$(dirname "$0")/.."
MAKE=${MAKE:-make}
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain)" ] ||
  { echo "make release-check: the tree has changes that are not committed: the clones would not have them" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kettochi-release-check.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
one=$work/one/kettochi
two=$work/a/longer/path/for/the/other
for clone in "$one" "$two"; do
  git clone -q --no-hardlinks . "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  echo "make release-check: make release in $clone"
  "$MAKE" -C "$clone" --no-print-directory release JOBS="${JOBS:-2}" \
    KETTOCHI_HOMEPAGE="${KETTOCHI_HOMEPAGE:-}" KETTOCHI_MAINTAINER="${KETTOCHI_MAINTAINER:-}" > "$clone.log" 2>&1 ||
    { tail -20 "$clone.log"; echo "make release-check: make release failed in $clone (its log: $clone.log)" >&2; exit 1; }
done
if diff -r "$one/dist" "$two/dist" > "$work/diff.txt"; then
  echo "make release-check: the two releases of $commit are the same, byte for byte:"
  cat "$one/dist/SHA256SUMS" | grep -v ' web/'
else
  cat "$work/diff.txt" | head -20
  echo "make release-check: the two releases differ (above)" >&2
  exit 1
fi
