# Sourced by the system tests' launchers (tests/lib/desktop-test and the few scripts that prepare more first): a
# run's work folder with a private home, its private audio server, the session stand-in, and the student's desktop
# the program meets, all taken down when the launcher exits.
#   start_test_run NAME         makes $work (/tmp/tarvik-NAME.XXXXXX), the private home in it (HOME and the XDG
#                               config, data and runtime folders) and the EXIT trap that takes the rest down; puts
#                               tests/lib on PYTHONPATH, so the tests import the systemtest library; screenshots
#                               go to $TARVIK_SCREENSHOTS (default: build/screenshots)
#   stop_with_run PID           a process the launcher started in the background, stopped when the run ends
#   start_test_audio LINE...    an audio server of this run (tests/lib/pulse-daemon LINE...); exports PULSE_SERVER
#   start_test_stand_in         the session stand-in (tests/lib/stand-in.sh) recording into $work/records; sets
#                               STAND_IN_PORT and exports TARVIK_STAND_IN, the address the program is given
#   run_desktop [--own-network] [--compositor] COMMAND...
#                               runs COMMAND (a .py file runs with python3) in a D-Bus session with an unlocked
#                               keyring, on an X server of its own (tests/lib/desktop-session); with --own-network
#                               in a network of its own (tests/lib/own-network), so the development server can
#                               take the address the built web UI names; with --compositor beside a compositing
#                               manager (tests/lib/with-compositor)
test_run_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$test_run_lib/stand-in.sh"

start_test_run() {
  work=$(mktemp -d "/tmp/tarvik-$1.XXXXXX")
  test_run_pids=()
  test_run_audio_pid=""
  test_run_audio_dir=""
  trap stop_test_run EXIT
  # The program's login item, keyring, web data and other per-user files go to the run's own home. Caches are
  # shared by the runs, as on a student's machine: a cold shader cache costs every web process its shaders' builds.
  local build=${TARVIK_BUILD_DIR:-$test_run_lib/../../build}
  mkdir -m 700 "$work/config" "$work/data" "$work/run"
  mkdir -p "$build/test-cache"
  export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
  export XDG_CACHE_HOME=$build/test-cache
  export PYTHONPATH=$test_run_lib${PYTHONPATH:+:$PYTHONPATH}
  export TARVIK_SCREENSHOTS=${TARVIK_SCREENSHOTS:-$build/screenshots}
  mkdir -p "$TARVIK_SCREENSHOTS"
}

stop_test_run() {
  local pid
  for pid in "${test_run_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n "$test_run_audio_pid" ]]; then
    "$test_run_lib/pulse-daemon" --stop "$test_run_audio_pid" "$test_run_audio_dir"
  fi
  rm -rf "$work"
}

stop_with_run() {
  test_run_pids+=("$1")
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
  stop_with_run "$STAND_IN_PID"
  export TARVIK_STAND_IN="http://127.0.0.1:$STAND_IN_PORT"
}

run_desktop() {
  local network=() compositor=()
  while [[ "${1:-}" == --* ]]; do
    case $1 in
      --own-network) network=("$test_run_lib/own-network") ;;
      --compositor) compositor=("$test_run_lib/with-compositor") ;;
      *) echo "run_desktop: unknown option $1" >&2; return 2 ;;
    esac
    shift
  done
  if [[ "$1" == *.py ]]; then set -- python3 "$@"; fi
  # The X server starts inside the network, the compositor on the X server.
  "${network[@]}" "$test_run_lib/desktop-session" "${compositor[@]}" "$@"
}
