#!/bin/sh
# Installs the Debian packages that building and testing need, when missing.
# Further packages may be named as arguments.
set -e
need=""
# luit, for the end-to-end comparison. Debian 12 also carries an older luit in
# x11-utils, which the luit package would remove; that one needs the X
# encoding tables (without them it crashes on Shift-JIS).
case "$(dpkg -S /usr/bin/luit 2>/dev/null)" in
  x11-utils:*) luit=xfonts-encodings ;;
  *) luit=luit ;;
esac
# clang and its libFuzzer runtime, for the fuzzers (make fuzz-short, which make test runs).
for pkg in g++ make cmake ninja-build libgtest-dev tmux python3 $luit clang libclang-rt-14-dev "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "Installing:$need"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $need
