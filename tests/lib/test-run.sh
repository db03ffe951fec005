# Sourced by the system tests' launchers: a run's work folder, its private audio server, the session stand-in
# and a private home, all taken down when the launcher exits.
#   start_test_run NAME         makes $work (/tmp/tarvik-NAME.XXXXXX) and the EXIT trap that takes the rest down
#   start_test_audio LINE...    an audio server of this run (tests/lib/pulse-daemon LINE...); exports PULSE_SERVER
#   start_test_stand_in         the session stand-in (tests/lib/stand-in.sh) recording into $work/records; sets
#                               STAND_IN_PORT and exports TARVIK_STAND_IN, the address the program is given
#   use_private_home            the XDG config, data and runtime folders under $work
test_run_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$test_run_lib/stand-in.sh"

start_test_run() {
  work=$(mktemp -d "/tmp/tarvik-$1.XXXXXX")
  test_run_stand_in_pid=""
  test_run_audio_pid=""
  test_run_audio_dir=""
  trap stop_test_run EXIT
}

stop_test_run() {
  if [[ -n "$test_run_stand_in_pid" ]]; then kill "$test_run_stand_in_pid" 2>/dev/null || true; fi
  if [[ -n "$test_run_audio_pid" ]]; then
    "$test_run_lib/pulse-daemon" --stop "$test_run_audio_pid" "$test_run_audio_dir"
  fi
  rm -rf "$work"
}

start_test_audio() {
  local exports
  exports=$("$test_run_lib/pulse-daemon" "$@")
  eval "export $exports"
  test_run_audio_pid=$PULSE_DAEMON_PID
  test_run_audio_dir=$PULSE_DIR
}

# The stand-in ends with the shell that started it, so this must run in the launcher's own shell.
start_test_stand_in() {
  start_stand_in "$work/records" "$work/server.out" || return 1
  test_run_stand_in_pid=$STAND_IN_PID
  export TARVIK_STAND_IN="http://127.0.0.1:$STAND_IN_PORT"
}

use_private_home() {
  mkdir -m 700 "$work/config" "$work/data" "$work/run"
  export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
}
