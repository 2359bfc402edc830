#!/bin/sh
# End-to-end tests of the built binary in tmux.
set -e
exec python3 "$(dirname "$0")/e2e.py" "$@"
