#!/bin/sh
# Installs the Debian packages that building needs, when something is missing;
# with --web also what the web page's build needs, with --unit what the unit
# tests need (`make check`), with --test what all the tests need (the web page's and the Windows edition's among them), with --bench
# what the benchmarks need, with --windows what the Windows edition's cross
# build needs, with --fuzz what the fuzzers need, with --screenshots what
# `make screenshots` needs. Further Debian packages may be named as
# arguments. `make deps` runs it (DEPS="--test" and so on for the others).
#
# With --check it installs nothing: it says what is missing and how to get
# it, and fails (`make build`, `make install`, `make package` and `make
# screenshots`). Otherwise it asks before installing: on the terminal
# (/dev/tty, as `make -j` may give it no standard input), once, with the
# list; with no terminal it installs without asking when CI is set or
# KETTOCHI_DEPS=yes, and else says what is missing and fails.
# KETTOCHI_DEPS=no only says. After installing it checks again, and names
# what did not come.
#
# Wherever Node is needed (the page's build and its tests, the cross
# builds' check) it must be Node.js 20 or later: an older one stops it with
# one line. With --node it checks only that (a Node not yet installed is
# not an old one).
#
# Each group is checked by what it provides (a command, a header that
# compiles, a program that links), not by dpkg: on a machine without apt or
# dpkg where the tools are present, this does nothing and succeeds; where
# something is missing there, it names it and fails.
set -e
need=""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# want PACKAGES CHECK...: PACKAGES are needed unless CHECK succeeds.
want() {
  pkgs=$1
  shift
  "$@" >/dev/null 2>&1 || need="$need $pkgs"
}
has() { command -v "$1"; }
# compiles COMPILER SOURCE FLAGS...: SOURCE builds into a program.
compiles() {
  cc=$1 source=$2
  shift 2
  printf '%b\n' "$source" > "$work/probe.cc"
  "$cc" "$@" "$work/probe.cc" -o "$work/probe"
}
clangxx=$(command -v clang++-14 || command -v clang++ || echo clang++)

unit=false tests=false bench=false web=false windows=false fuzz=false screenshots=false check=false node=false
# The arguments as given, for the check after installing.
given="$*"
while [ $# -gt 0 ]; do
  case $1 in
    --node) node=true ;;
    --unit) unit=true ;;
    --test) unit=true tests=true web=true windows=true fuzz=true ;;
    --web) web=true ;;
    --bench) bench=true ;;
    --windows) windows=true ;;
    --fuzz) fuzz=true ;;
    --screenshots) screenshots=true ;;
    --check) check=true ;;
    *) break ;;
  esac
  shift
done

# Node.js 20 or later where Node is wanted: Playwright and the page's tools
# need it. Debian 12's nodejs is 18.
node_is_old() {
  has node >/dev/null || return 1
  version=$(node --version 2>/dev/null || :)
  major=${version#v}
  major=${major%%.*}
  case $major in
    ''|*[!0-9]*) ;;
    *) [ "$major" -lt 20 ] || return 1 ;;
  esac
  echo "install-deps: Node.js 20 or later is needed, and node here is ${version:-of no version}" \
    "(Debian 12 ships 18): install Debian 13's nodejs, or the Node.js project's own packages" >&2
}
if $node; then
  if node_is_old; then exit 1; fi
  exit 0
fi
old_node=false

want g++ has g++
want make has make
want cmake has cmake
want ninja-build has ninja

# The unit tests (`make check`): GoogleTest; python3 for the check of the
# layers' includes, groff for the check that the manual pages render without
# a warning.
if $unit; then
  want libgtest-dev compiles c++ '#include <gtest/gtest.h>\nint main() {}' -fsyntax-only
  want python3 has python3
  want groff-base has groff
fi

if $tests; then
  # tmux, python3 and bash (the job control of the Ctrl-Z row) for the
  # end-to-end tests.
  want tmux has tmux
  want python3 has python3
  want bash has bash
  # locales (the C library's locale sources), for the pty test that builds
  # a Japanese locale of its own with localedef.
  want locales test -f /usr/share/i18n/locales/ja_JP
  # luit, for the end-to-end rows of Shift-JIS and EUC-JP terminals. Debian
  # 12 also carries an older luit in x11-utils, which the luit package would
  # remove; that one needs the X encoding tables (without them it crashes on
  # Shift-JIS).
  case "$(dpkg -S /usr/bin/luit 2>/dev/null)" in
    x11-utils:*) want xfonts-encodings test -d /usr/share/fonts/X11/encodings ;;
    *) want luit has luit ;;
  esac
  # The cross builds: clang's WebAssembly linker and libraries, Node to run
  # the result, MinGW-w64 for Windows.
  want "lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32" compiles "$clangxx" \
    '#include <string>\nint main() { return static_cast<int>(std::string("k").size()); }' \
    --target=wasm32-wasi -fno-exceptions
  want nodejs has node
  if node_is_old; then old_node=true; fi
  # The Windows edition's tests: GoogleTest's sources to build for Windows,
  # and wine (its 64-bit loader) to run the tests and the exe.
  want googletest test -f /usr/src/googletest/CMakeLists.txt
  want "wine wine64" sh -c 'test -x /usr/lib/wine/wine64 || command -v wine64'
  # The Debian package's check: dpkg-shlibdeps for its dependencies, lintian.
  if has dpkg >/dev/null; then
    want dpkg-dev has dpkg-shlibdeps
    want lintian has lintian
  fi
fi

# clang and its libFuzzer runtime, for the fuzzers (make test runs them
# briefly); the CI build with clang++ too.
if $fuzz; then
  want clang has clang++
  want libclang-rt-dev compiles clang++ \
    'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    -fsanitize=fuzzer,address,undefined
fi

# xterm under Xvfb with the fonts of the pictures, keys typed by xdotool,
# the captures by ImageMagick (tools/screenshots.sh).
if $screenshots; then
  want xvfb has Xvfb
  want xterm has xterm
  want xdotool has xdotool
  want imagemagick has import
  want fonts-dejavu-core test -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  want fonts-noto-cjk test -f /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
fi

# MinGW-w64 in its POSIX-threads flavour, for Windows (its binutils read the
# exe's imports in the tests).
# zip packs the zip a Windows user downloads.
if $windows; then
  want g++-mingw-w64-x86-64-posix has x86_64-w64-mingw32-g++-posix
  want zip has zip
fi

if $web; then
  # The web page: the module by clang for wasm32-wasi, made resumable by
  # binaryen's wasm-opt; the font cut from Debian's Noto CJK by fontTools
  # (Debian's own python3, whatever python3 comes first on PATH); Node and
  # npm for xterm.js and the page's build.
  want clang has clang++
  want "lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32" compiles "$clangxx" \
    '#include <string>\nint main() { return static_cast<int>(std::string("k").size()); }' \
    --target=wasm32-wasi -fno-exceptions
  want binaryen has wasm-opt
  want fonts-noto-cjk test -f /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  want "python3-fonttools python3-brotli" /usr/bin/python3 -c 'import fontTools.subset, brotli'
  want nodejs has node
  if ! $tests && node_is_old; then old_node=true; fi
  want npm has npm
  # Its tests drive Chromium, as a desktop and as a phone, through
  # playwright-core, and audit it with axe-core (both from npm: `npm ci` in
  # web/, by the Makefile, as is puppeteer-core).
  # The same table of the page's tests runs in Firefox ESR (through
  # puppeteer-core, over WebDriver BiDi) and in WebKitGTK (its WebDriver,
  # on an X server of its own, Xvfb, whose clipboard xclip reads).
  if $tests; then
    want chromium has chromium
    want firefox-esr sh -c 'command -v firefox-esr || command -v firefox'
    want webkit2gtk-driver has WebKitWebDriver
    want xvfb has Xvfb
    want xclip has xclip
  fi
fi

if $bench; then
  want libbenchmark-dev compiles c++ '#include <benchmark/benchmark.h>\nint main() {}' -fsyntax-only
fi

for pkg in "$@"; do
  if has dpkg-query >/dev/null; then
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
  else
    echo "install-deps: no dpkg here to check the Debian package $pkg; install it your own way" >&2
  fi
done

if [ -z "$need" ]; then
  if $old_node; then exit 1; fi
  exit 0
fi
# Each package once, in the order first wanted.
need=$(printf '%s\n' $need | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//')
# Run again after installing: what is still missing did not come.
if [ -n "${KETTOCHI_DEPS_AFTER:-}" ]; then
  echo "install-deps: still missing after installing: $need" >&2
  exit 1
fi
if [ "${KETTOCHI_DEPS:-}" = no ]; then check=true; fi
if $check; then
  if has apt-get >/dev/null; then
    echo "not installed: $need: sudo apt-get install $need, or make deps" >&2
  else
    echo "not installed (by their Debian names): $need: install them your own way (see README.md)" >&2
  fi
  exit 1
fi
if ! has apt-get >/dev/null; then
  echo "install-deps: missing, by their Debian names: $need" >&2
  echo "install-deps: there is no apt-get here; install them your own way (see README.md)" >&2
  exit 1
fi
# Asked on the terminal, once; without one, only where CI or KETTOCHI_DEPS=yes
# says so.
if [ -n "${CI:-}" ] || [ "${KETTOCHI_DEPS:-}" = yes ]; then
  echo "install-deps: installing: $need"
elif ( exec </dev/tty >/dev/tty ) 2>/dev/null; then
  printf 'install-deps: these Debian packages are missing: %s\nInstall them now with apt-get? [Y/n] ' "$need" >/dev/tty
  answer=""
  read -r answer </dev/tty || :
  case $answer in
    ''|[Yy]|[Yy][Ee][Ss]) ;;
    *) echo "install-deps: nothing installed; to install them yourself: sudo apt-get install $need" >&2
       exit 1 ;;
  esac
else
  echo "install-deps: missing: $need" >&2
  echo "install-deps: install them with sudo apt-get install $need, or run this again with KETTOCHI_DEPS=yes" \
    "(or from a terminal, which asks)" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $need
# Each command there now, or named.
KETTOCHI_DEPS_AFTER=1 sh "$0" $given
