#!/usr/bin/env bash
# A lecture through the real desktop program: a private PulseAudio microphone, the session stand-in, and the
# program under its own X server and D-Bus session, driven by program_lecture_test.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
work=$(mktemp -d /tmp/tarvik-program-lecture.XXXXXX)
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

(cd "$source_dir/devserver" && exec node --import tsx src/session/standalone.ts --record-dir "$work/records") \
  >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do
  grep -q '^listening' "$work/server.out" 2>/dev/null && break
  sleep 0.05
done
port=$(awk '/^listening/ {print $2; exit}' "$work/server.out")
[[ -n "$port" ]] || { echo "the session stand-in did not start" >&2; exit 1; }
export TARVIK_STAND_IN="http://127.0.0.1:$port"

mkdir -m 700 "$work/config" "$work/data" "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
dbus-run-session -- "$source_dir/scripts/lib/with-xvfb" python3 "$here/program_lecture_test.py"
