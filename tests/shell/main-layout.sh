#!/usr/bin/env bash
# The main window's layouts in the real program, under a window manager that draws frames (openbox), on an X
# server and in a D-Bus session of their own; driven by main_layout_test.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/run"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run HOME=$home
"$TARVIK_SOURCE_DIR/tests/lib/desktop-session" python3 "$here/main_layout_test.py"
