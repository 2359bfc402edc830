#!/bin/sh
# Runs a Windows program under wine, quietly and without a display, in a
# wine prefix of its own beside the program (made on the first run, which
# takes a while). Standard input, output and the exit status are the
# program's.
#
#   hosts/windows/wine.sh PROGRAM.exe [ARGUMENT...]
set -e
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM.exe [ARGUMENT...]" >&2; exit 2; }
exe=$1
shift
dir=$(cd "$(dirname "$exe")" && pwd)
WINEPREFIX=${KETTOCHI_WINEPREFIX:-$dir/wineprefix}
WINEDEBUG=-all
# No Mono or Gecko installer on the first run, no window.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
# Debian keeps the 64-bit loader out of PATH; its `wine` asks for wine32 too.
if [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; else wine=wine; fi
exec "$wine" "$dir/$(basename "$exe")" "$@"
