#!/bin/sh
# The set-up asks before it installs, and says what it did not do:
#
#   tools/check_install_deps.sh SOURCE_DIR
#
# Each case runs tools/install-deps.sh for a package that is not there, with
# a fake apt-get first on PATH that records its calls and installs nothing:
# so after an install the package is still missing, and the script must say
# so. A terminal is given by script(1) where the case has one.
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >> "%s/apt-calls"\n' "$work" > "$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
command -v script >/dev/null || { echo "script(1) is not installed: the set-up's questions are not checked"; exit 77; }
# The package named is looked for by dpkg: Debian's set-up alone is checked.
command -v dpkg-query >/dev/null || { echo "no dpkg here: the set-up's questions are not checked"; exit 77; }
missing=kettochi-no-such-package
status=0

# case NAME ANSWER(- for no terminal) ENV STATUS INSTALLS SAYS
check() {
  name=$1 answer=$2 environment=$3 want_status=$4 installs=$5 says=$6
  rm -f "$work/apt-calls"
  if [ "$answer" = - ]; then
    env -u CI -u KETTOCHI_DEPS $environment PATH="$work/bin:$PATH" sh "$src/tools/install-deps.sh" $missing \
      < /dev/null > "$work/out" 2>&1
    got=$?
  else
    printf '%s\n' "$answer" | env -u CI -u KETTOCHI_DEPS $environment PATH="$work/bin:$PATH" \
      script -qec "sh '$src/tools/install-deps.sh' $missing" /dev/null > "$work/out" 2>&1
    got=$?
  fi
  installed=no
  grep -q "^install .*$missing" "$work/apt-calls" 2>/dev/null && installed=yes
  if [ "$got" -ne "$want_status" ] || [ "$installed" != "$installs" ] || ! grep -qF -- "$says" "$work/out"; then
    echo "FAIL [$name]: status $got (wanted $want_status), installed: $installed (wanted $installs), said:"
    sed 's/^/    /' "$work/out"
    status=1
  else
    echo "ok   [$name]"
  fi
}

check "no terminal, no CI: says and stops" - "" 1 no "sudo apt-get install $missing"
check "KETTOCHI_DEPS=no: only says" - "KETTOCHI_DEPS=no" 1 no "not installed: $missing"
check "KETTOCHI_DEPS=no on a terminal: asks nothing" y "KETTOCHI_DEPS=no" 1 no "not installed: $missing"
check "CI: installs without asking, then names what did not come" - "CI=true" 1 yes "still missing after installing: $missing"
check "KETTOCHI_DEPS=yes: the same" - "KETTOCHI_DEPS=yes" 1 yes "still missing after installing: $missing"
check "a terminal, Enter: installs" "" "" 1 yes "[Y/n]"
check "a terminal, n: installs nothing" n "" 1 no "nothing installed"
exit $status
