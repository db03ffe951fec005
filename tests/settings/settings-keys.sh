#!/usr/bin/env bash
# A lecture-key change made in the real program's settings dialog: a private PulseAudio microphone, the session
# stand-in, an unlocked keyring for the device settings, and the program under its own X server and D-Bus
# session, driven by settings_keys_test.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
work=$(mktemp -d /tmp/tarvik-settings-keys.XXXXXX)
server_pid=""
pulse_pid=""
pulse_dir=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; fi
  if [[ -n "$pulse_pid" ]]; then "$source_dir/tests/lib/pulse-daemon" --stop "$pulse_pid" "$pulse_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT

eval "export $("$source_dir/tests/lib/pulse-daemon" 'load-module module-sine-source source_name=lecture_mic rate=48000' \
  'set-default-source lecture_mic')"
pulse_pid=$PULSE_DAEMON_PID
pulse_dir=$PULSE_DIR

source "$source_dir/tests/lib/stand-in.sh"
start_stand_in "$work/records" "$work/server.out"
server_pid=$STAND_IN_PID
export TARVIK_STAND_IN="http://127.0.0.1:$STAND_IN_PORT"

mkdir -m 700 "$work/config" "$work/data" "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
"$source_dir/tests/lib/desktop-session" python3 "$here/settings_keys_test.py"
