#!/usr/bin/env bash
# CPU use of TarvikAudioTap while it captures a playing tone for 10 s at 16000 Hz, beside parec recording the
# same monitor at the same rate and fragment size over the same 10 s. Target for the helper: under 1% of a core.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
work=$(mktemp -d /tmp/tarvik-tap-cpu.XXXXXX)
tone_player=
daemon=$("$root/tests/lib/pulse-daemon" 'load-module module-null-sink sink_name=speakers rate=48000' \
  'set-default-sink speakers')
eval "export $daemon"
finish() {
  [[ -z $tone_player ]] || kill "$tone_player" 2>/dev/null || true
  "$root/tests/lib/pulse-daemon" --stop "$PULSE_DAEMON_PID" "$PULSE_DIR"
  rm -rf "$work"
}
trap finish EXIT
# shellcheck source=../../audio-tap/test_tone.sh
source "$root/audio-tap/test_tone.sh"
play_test_tone "$work"
wait_for_test_tone speakers.monitor

PYTHONPATH="$root/scripts/lib" python3 - "$build/bin/TarvikAudioTap" <<'PY'
import os, signal, subprocess, sys, time

from process_cpu import cpu_ns

seconds = 10
helper = subprocess.Popen([sys.argv[1], "--rate", "16000"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
parec = subprocess.Popen(["parec", "-d", "speakers.monitor", "--rate=16000", "--channels=1", "--format=s16le",
                          "--latency-msec=20"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
if b'"ready"' not in helper.stderr.readline():
    sys.exit("the helper did not start")
time.sleep(1)  # past both programs' set-up: the window measures capturing only
start_helper, start_parec, start_wall = cpu_ns(helper.pid), cpu_ns(parec.pid), time.monotonic()
time.sleep(seconds)
helper_ns, parec_ns = cpu_ns(helper.pid) - start_helper, cpu_ns(parec.pid) - start_parec
wall = time.monotonic() - start_wall
helper.stdin.close()
parec.send_signal(signal.SIGINT)
helper_status = helper.wait(timeout=10)
parec.wait(timeout=10)
for name, used_ns in (("TarvikAudioTap", helper_ns), ("parec", parec_ns)):
    print(f"{name:15s} {used_ns / 1e6:7.1f} ms of CPU in {wall:5.2f} s of capture = "
          f"{100 * used_ns / 1e9 / wall:5.2f}% of one core")
if helper_status != 0:
    sys.exit(f"the helper exited with {helper_status}")
PY
