#!/bin/sh
# Installs the Debian packages that building needs, when missing; with
# --test also those the tests need. Further packages may be named as arguments.
set -e
need=""
if [ "$1" = "--test" ]; then
  shift
  # luit, for the end-to-end comparison. Debian 12 also carries an older luit
  # in x11-utils, which the luit package would remove; that one needs the X
  # encoding tables (without them it crashes on Shift-JIS).
  case "$(dpkg -S /usr/bin/luit 2>/dev/null)" in
    x11-utils:*) luit=xfonts-encodings ;;
    *) luit=luit ;;
  esac
  # tmux and python3 for the end-to-end tests; clang and its libFuzzer runtime
  # for the fuzzers, which make test runs briefly.
  set -- tmux python3 "$luit" clang libclang-rt-14-dev "$@"
  # The cross builds: clang's WebAssembly linker and libraries, Node to run
  # the result, MinGW-w64 for Windows.
  set -- lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 nodejs g++-mingw-w64-x86-64-posix "$@"
fi
for pkg in g++ make cmake ninja-build libgtest-dev "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "Installing:$need"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $need
