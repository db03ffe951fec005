#!/usr/bin/env bash
# The home screen in the real program: its own network (so the development server can take the address the
# built web UI names, whatever else runs on this machine), X server and D-Bus session; driven by
# main_home_test.py. Without the right to make a network namespace it runs on the machine's own network.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/run"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run HOME=$home
run=("$TARVIK_SOURCE_DIR/tests/lib/desktop-session" python3 "$here/main_home_test.py")
if unshare --net true 2>/dev/null; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' main-home "${run[@]}"
fi
exec "${run[@]}"
