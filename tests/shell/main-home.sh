#!/usr/bin/env bash
# The home screen in the real program: its own network (so the development server can take the address the
# built web UI names), X server and D-Bus session; driven by main_home_test.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/run"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run HOME=$home
"$TARVIK_SOURCE_DIR/tests/lib/own-network" "$TARVIK_SOURCE_DIR/tests/lib/desktop-session" \
  python3 "$here/main_home_test.py"
