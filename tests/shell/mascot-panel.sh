#!/usr/bin/env bash
# The mascot panel in the real program under openbox and xcompmgr, on an X server and in a D-Bus session of their
# own; driven by mascot_panel_test.py. Screenshots go to $TARVIK_SCREENSHOTS (default: build/screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/run"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run HOME=$home
export TARVIK_SCREENSHOTS=${TARVIK_SCREENSHOTS:-$TARVIK_BUILD_DIR/screenshots}
mkdir -p "$TARVIK_SCREENSHOTS"
"$TARVIK_SOURCE_DIR/tests/lib/desktop-session" python3 "$here/mascot_panel_test.py"
