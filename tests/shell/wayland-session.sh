#!/usr/bin/env bash
# The program in a Wayland session: weston's headless back-end with XWayland, a D-Bus session and a home of its
# own. With WAYLAND_DISPLAY set the program must choose XWayland itself: its windows are X11 clients there, the
# main and mascot pages load, and a later start with --quit ends it.
set -euo pipefail
program=$TARVIK_BUILD_DIR/bin/tarvik-desktop
source "$TARVIK_SOURCE_DIR/tests/lib/test-run.sh"
start_test_run wayland
home=$work
unset DISPLAY GDK_BACKEND
weston_pid=""
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  stop_test_run
}
trap cleanup EXIT
fail() { echo "FAIL - $*"; exit 1; }
# Waits up to 30 s for a command to succeed.
wait_for() {
  local what=$1; shift
  for _ in $(seq 1 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "FAIL - timed out waiting for $what"; cat "$home/program.err" 2>/dev/null | head -5; exit 1
}

weston --backend=headless-backend.so --xwayland --socket=tarvik-wayland --idle-time=0 --width=1920 --height=1080 \
  >"$home/weston.log" 2>&1 &
weston_pid=$!
wait_for "weston's XWayland display" grep -q "xserver listening on display" "$home/weston.log"
display=$(grep -o "display :[0-9]*" "$home/weston.log" | head -n1 | cut -d' ' -f2)
# As a Wayland desktop sets them up for its programs: both addresses, no back-end chosen.
export WAYLAND_DISPLAY=tarvik-wayland DISPLAY=$display

exec 3>&1
run_program() {
  "$program" --report-load >"$home/program.out" 2>"$home/program.err" &
  program_pid=$!
  wait_for "the main page" grep -q "tarvik: main page loaded" "$home/program.out"
  wait_for "the mascot page" grep -q "tarvik: mascot page loaded" "$home/program.out"
  # The main window and the mascot's panel, each an X11 window of the program.
  wait_for "the program's windows as X11 clients of XWayland" xdotool search --name '^Tarvik$'
  windows=$(xdotool search --name '^Tarvik$' | wc -l)
  echo "ok - with WAYLAND_DISPLAY set the program runs through XWayland ($display): its main window is an X11 client"
  if grep -q "CRITICAL" "$home/program.err"; then
    fail "GTK complained: $(grep -m3 CRITICAL "$home/program.err")"
  fi
  "$program" --quit || fail "tarvik-desktop --quit"
  wait "$program_pid" || fail "the program ended with status $?"
  program_pid=""
  echo "ok - a later start with --quit ends it"
}
export -f run_program wait_for fail
export program home display
"$TARVIK_SOURCE_DIR/tests/lib/desktop-session" --keep-display bash -c run_program
