#!/bin/sh
# Shows that the core built for WebAssembly really runs: the whole program,
# for one script of keys, through session_stream built natively and for
# wasm32-wasi (run under Node's WASI), in Shift-JIS and in UTF-8; the two
# outputs must be the same bytes, and each session must end by the closing
# screen.
#
#   tools/cross-check.sh NATIVE_SESSION_STREAM WASM_SESSION_STREAM
set -e
[ $# -eq 2 ] || { echo "usage: $0 NATIVE_SESSION_STREAM WASM_SESSION_STREAM" >&2; exit 2; }
native=$1
wasm=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A wrong key and the preface; the quiz with both answers, a wrong key at the
# first question (asked again) and at others (the wait for Return again),
# Return between the questions; the essay from the report's prompt and from
# the menu; a typed "あ" (three wrong keys as Shift-JIS bytes, no key at all
# in UTF-8, where a double-byte character other than a letter or a digit is
# none); the closing screen. As many questions as the program has.
questions=$("$native" --facts | sed -n 's/.*"questions": *\([0-9]*\).*/\1/p')
[ -n "$questions" ] || { echo "cross-check: $native --facts names no number of questions" >&2; exit 1; }
{
  printf 'x1\r2a5'
  n=1
  while [ $n -le "$questions" ]; do
    case $((n % 3)) in 0) printf '1' ;; 1) printf '0' ;; 2) printf '5\r1' ;; esac
    [ $n -lt "$questions" ] && printf '\r'
    n=$((n + 1))
  done
  printf 'tz3z\343\201\2024'
} > "$work/keys"

status=0
for mode in sjis utf8; do
  flag=; [ $mode = utf8 ] && flag=--utf8
  # Each must reach the closing screen: exit 0, not 3 (the keys ran out).
  code=0
  # Each run bounded: a session that hangs fails.
  timeout -k 10 300 "$native" $flag < "$work/keys" > "$work/native.$mode" || code=$?
  if [ $code -ne 0 ]; then
    echo "cross-check ($mode): the native session_stream exited with $code" >&2
    exit 1
  fi
  timeout -k 10 300 node --experimental-wasi-unstable-preview1 --no-warnings "$here/run-wasi.mjs" "$wasm" $flag \
    < "$work/keys" > "$work/wasm.$mode" || code=$?
  if [ $code -ne 0 ]; then
    echo "cross-check ($mode): the wasm32-wasi session_stream exited with $code" >&2
    status=1
  fi
  size=$(wc -c < "$work/native.$mode")
  if difference=$(cmp "$work/native.$mode" "$work/wasm.$mode" 2>&1); then
    echo "cross-check ($mode): wasm32-wasi under Node wrote the native build's $size bytes"
  else
    echo "cross-check ($mode): wasm32-wasi under Node wrote other bytes than the native build:" \
      "${difference#* differ: }" >&2
    status=1
  fi
done
exit $status
