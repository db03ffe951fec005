#!/usr/bin/env bash
# scripts/run's running part as a student without a desktop meets it: no display and no session bus. It must say
# only its own lines, keep its keyring out of the home folder, and save a screenshot of the main window alone.
set -euo pipefail
source_dir=${TARVIK_SOURCE_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home"
fail() { echo "FAIL - $*"; exit 1; }

output=$(env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u XDG_DATA_HOME HOME="$work/home" \
  TARVIK_BUILD_DIR="$TARVIK_BUILD_DIR" "$source_dir/tests/lib/own-network" "$source_dir/scripts/lib/run-desktop" 2>&1)
echo "$output"
others=$(grep -v '^run: ' <<<"$output" || true)
[[ -z "$others" ]] || fail "lines besides its own: $others"
echo "ok - only its own lines"

# The program keeps its own web data there, as it does for a student; the run's keyring stays out.
left=$(find "$work/home" \( -path '*/keyrings*' -o -name 'keyring-*' \) | head -n 5)
[[ -z "$left" ]] || fail "keyring files in the home folder: $left"
echo "ok - no keyring in the home folder"

shot=$(sed -n 's/^run: .*screenshot of its main window: //p' <<<"$output")
[[ -f "$shot" ]] || fail "no screenshot"
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$shot")
[[ "$size" != "1920 1080" ]] || fail "the screenshot is the whole screen"
echo "ok - the screenshot is the main window alone: $size"
rm -f "$shot"
