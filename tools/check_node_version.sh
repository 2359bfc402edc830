#!/bin/sh
# With a Node older than 20 first on PATH, the set-up says so in one line and
# fails, and `make test` stops with that same line before it builds anything.
#
#   tools/check_node_version.sh SOURCE_DIR
#
# A fake node prints v18.19.0 (Debian 12's); a fake cmake, first on PATH
# too, records that it was called, so that a `make test` that went on to
# build would be seen, and stop at once. Nothing is installed
# (KETTOCHI_DEPS=no, no CI).
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho v18.19.0\n' > "$work/bin/node"
printf '#!/bin/sh\necho called >> "%s/cmake-called"\nexit 1\n' "$work" > "$work/bin/cmake"
chmod +x "$work/bin/node" "$work/bin/cmake"
status=0
fail() { echo "FAIL: $*"; status=1; }

env -u CI KETTOCHI_DEPS=no PATH="$work/bin:$PATH" sh "$src/tools/install-deps.sh" --test --check \
  > "$work/deps.out" 2> "$work/deps.err"
deps_status=$?
said=$(grep 'Node.js 20' "$work/deps.err")
[ $deps_status -ne 0 ] || fail "install-deps.sh --test --check succeeded with Node 18"
[ -n "$said" ] || fail "install-deps.sh --test --check named no need of Node.js 20: $(cat "$work/deps.err")"
[ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "the need of Node.js 20 took more than one line: $said"

env -u CI -u MAKEFLAGS -u MAKELEVEL -u MFLAGS KETTOCHI_DEPS=no PATH="$work/bin:$PATH" \
  make -C "$src" --no-print-directory test > "$work/make.out" 2>&1
make_status=$?
[ $make_status -ne 0 ] || fail "make test succeeded with Node 18"
grep -qxF -- "$said" "$work/make.out" || fail "make test did not say \"$said\": $(head -5 "$work/make.out")"
[ ! -e "$work/cmake-called" ] || fail "make test called cmake before it stopped: $(head -5 "$work/make.out")"
[ $status -eq 0 ] && echo "Node 18: \"$said\", and make test stopped before building"
exit $status
