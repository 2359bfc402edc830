#!/bin/sh
# Installs the Debian packages that building and testing need, when missing.
# Further packages may be named as arguments.
set -e
need=""
for pkg in g++ make cmake ninja-build libgtest-dev tmux python3 "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "Installing:$need"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $need
