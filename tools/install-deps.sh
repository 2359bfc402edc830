#!/bin/sh
# Installs the Debian packages that building needs, when missing; with
# --web also those the web page's build needs, with --test those the tests
# need (the web page's among them). Further packages may be named as arguments.
set -e
need=""
# The web page: clang's WebAssembly build with binaryen's wasm-opt, the font
# and the tools that cut it, Node and npm for xterm.js and the page's build.
web="clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 binaryen fonts-noto-cjk python3-fonttools python3-brotli"
# Node may come from elsewhere than Debian (with its own npm): only a missing
# command is installed.
node_packages() {
  command -v node >/dev/null 2>&1 || printf ' nodejs'
  command -v npm >/dev/null 2>&1 || printf ' npm'
}
if [ "$1" = "--web" ]; then
  shift
  set -- $web $(node_packages) "$@"
elif [ "$1" = "--test" ]; then
  shift
  # The web page's tests: its build, and Chromium, which they drive.
  set -- $web $(node_packages) chromium "$@"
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
