#!/bin/sh
# Screenshots of kettochi in a real terminal: xterm under Xvfb with a Japanese
# font, keys typed with xdotool, each screen captured with ImageMagick.
#
#   tools/screenshots.sh [BINARY]     (BINARY defaults to build/kettochi)
#
# Writes docs/screenshots/*.png. Installs nothing: `make deps
# DEPS=--screenshots` does. Not part of `make test`: `make screenshots` builds
# and runs it.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath -m "${1:-$root/build/kettochi}")
cd "$root"
out=docs/screenshots
# xterm sizes its cells by a font's widest glyph: a CJK font alone would give
# every column the width of a full-width character. So a Latin monospace for
# the single columns and the CJK font for the double ones.
font='DejaVu Sans Mono'
wide_font='Noto Sans Mono CJK JP'

# Installs nothing (xterm's install would change the system's
# x-terminal-emulator): where something is missing it says so, and stops.
sh tools/install-deps.sh --screenshots --check || exit 1
[ -x "$bin" ] || { echo "screenshots: no program at $bin (make build)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
xvfb=""
term=""
cleanup() {
  [ -n "$term" ] && kill "$term" 2>/dev/null || :
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || :
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "screenshots: $*" >&2
  exit 1
}

# Xvfb picks a free display itself and tells it on file descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
until [ -s "$work/display" ]; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# start_term [XTERM OPTION ...]: the program in a new 80x25 xterm, which keeps
# its window after the program ends and logs what it receives, so that each
# screen can be waited for by its text.
start_term() {
  log="$work/log.$$.$(date +%s%N)"
  : >"$log"
  LANG=C.UTF-8 LC_ALL= LC_CTYPE= xterm -fa "$font" -fd "$wide_font" -fs 12 -geometry 80x25 -u8 \
    -hold -l -lf "$log" "$@" -e "$bin" &
  term=$!
  i=0
  window=""
  while [ -z "$window" ]; do
    i=$((i + 1))
    [ "$i" -gt 100 ] && fail "no xterm window"
    sleep 0.1
    window=$(xdotool search --onlyvisible --pid "$term" 2>/dev/null | head -n 1) || :
  done
  xdotool windowfocus --sync "$window"
}

stop_term() {
  kill "$term" 2>/dev/null || :
  wait "$term" 2>/dev/null || :
  term=""
}

# wait_for TEXT N: until the program has written TEXT N times in all.
wait_for() {
  i=0
  while [ "$(grep -aoF -- "$1" "$log" | wc -l)" -lt "$2" ]; do
    i=$((i + 1))
    [ "$i" -gt 600 ] && fail "waited in vain for '$1' (time $2)"
    sleep 0.1
  done
  sleep 0.5 # let xterm paint what it has read
}

press() {
  xdotool key --clearmodifiers "$@"
}

# shot NAME: blinking text (the report's bar, the closing face) is hidden part
# of each second in a focused xterm, so of five frames over a second the
# brightest is kept.
shot() {
  best=1
  best_mean=-1
  for k in 1 2 3 4 5; do
    import -window "$window" "$work/frame$k.png"
    mean=$(convert "$work/frame$k.png" -format '%[fx:mean]' info:)
    if awk "BEGIN { exit !($mean > $best_mean) }"; then
      best=$k
      best_mean=$mean
    fi
    sleep 0.2
  done
  cp "$work/frame$best.png" "$out/$1.png"
  echo "screenshots: $out/$1.png"
}

menu='検索Ｎｏ．を入力して下さい。'
preface='ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り'
quiz_menu='入力は慎重に....'
question='｢知らない｣の方は ----> 0 を入力して下さい。'
next_question='次の質問．ﾘﾀｰﾝ･ｷｰ入力'
report='危険因子の学習 => t'
essay='ＭＥＮＵ戻りは z を入力'
closing=' (^_^) '

start_term
wait_for "$menu" 1
shot 1-menu
press 1
wait_for "$preface" 1
shot 2-preface
press Return
wait_for "$menu" 2
press 2
wait_for "$quiz_menu" 1
press a
# Fourteen "I know" and six "I don't": a score of 14, 70 per cent.
n=0
for answer in 1 1 0 1 1 1 0 1 1 0 1 1 1 0 1 1 0 1 1 0; do
  n=$((n + 1))
  wait_for "$question" "$n"
  if [ "$n" -eq 1 ]; then shot 3-question; fi
  press "$answer"
  if [ "$n" -lt 20 ]; then
    wait_for "$next_question" "$n"
    press Return
  fi
done
wait_for "$report" 1
shot 4-report
press t
wait_for "$essay" 1
shot 5-essay
press z
wait_for "$menu" 3
press 4
wait_for "$closing" 1
shot 6-closing
stop_term

# The same menu where xterm gives East Asian Ambiguous characters two columns.
start_term -cjk_width
wait_for "$menu" 1
shot 1-menu-cjk-width
press 4
wait_for "$closing" 1
stop_term
