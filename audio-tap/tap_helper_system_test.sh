#!/usr/bin/env bash
# TarvikAudioTap against a private PulseAudio daemon whose default output, a null sink, plays a 1 kHz tone:
# a one-second run, each stop source, and a run without an audio server.
# Usage: tap_helper_system_test.sh PATH_TO_TarvikAudioTap PATH_TO_tap_events_check
set -euo pipefail
tap=$1
events_check=$2  # the desktop program's reader of the event lines
source_dir=${TARVIK_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d /tmp/tarvik-tap-test.XXXXXX)
player=
helper=
# shellcheck source=test_tone.sh
source "$(dirname "$0")/test_tone.sh"

daemon=$("$source_dir/tests/lib/pulse-daemon" 'load-module module-null-sink sink_name=speakers rate=48000' \
  'set-default-sink speakers')
eval "export $daemon"
finish() {
  for pid in $helper $player; do kill "$pid" 2>/dev/null || true; done
  "$source_dir/tests/lib/pulse-daemon" --stop "$PULSE_DAEMON_PID" "$PULSE_DIR"
  rm -rf "$work"
}
trap finish EXIT

fail() { echo "FAIL: $*" >&2; echo "events:" >&2; cat "$work/e.jsonl" >&2 2>/dev/null || true; exit 1; }

# Checks the event lines and the audio of one run: check_run EVENTS RAW [full].
# The desktop program's reader must accept every line.
# Event members must have the JSON types the desktop's reader wants (integers written without a fraction), the
# first line is "ready", the last "stopped", and the audio is 2 × the last "frames" bytes. With "full" (a run of
# a second), there must be a "level" line and at least 0.75 s of audio, which holds the 1 kHz tone.
check_run() {
  "$events_check" <"$1" >/dev/null || { "$events_check" <"$1"; return 1; }
  python3 - "$@" <<'PY'
import json, math, sys
events_path, raw_path = sys.argv[1], sys.argv[2]
full = len(sys.argv) > 3
Fraction = type("Fraction", (float,), {})  # numbers written with a fraction or exponent
events = [json.loads(line, parse_float=Fraction) for line in open(events_path, encoding="utf-8")]
def integer(value): return isinstance(value, int) and not isinstance(value, bool)
def number(value): return isinstance(value, (int, float)) and not isinstance(value, bool)
problems = []
kinds = [event.get("type") for event in events]
if not kinds or kinds[0] != "ready" or kinds[-1] != "stopped" or kinds.count("ready") != 1 or kinds.count("stopped") != 1:
    problems.append(f"event order {kinds}")
if full and "level" not in kinds:
    problems.append("no level event")
for event in events:
    kind = event.get("type")
    if kind == "ready":
        tap, out = event.get("tapFormat", {}), event.get("outputFormat", {})
        ok = (number(tap.get("sampleRate")) and integer(tap.get("channels")) and out.get("sampleRate") == 16000
              and integer(out.get("sampleRate")) and out.get("channels") == 1 and integer(out.get("channels"))
              and out.get("bits") == 16 and integer(out.get("bits")) and event.get("outputDeviceUID") == "speakers")
        if not ok: problems.append(f"ready {event}")
    elif kind == "level":
        if not (number(event.get("peak")) and 0 <= event["peak"] <= 1 and integer(event.get("frames"))):
            problems.append(f"level {event}")
    elif kind == "stopped":
        if not integer(event.get("frames")): problems.append(f"stopped {event}")
    else:
        problems.append(f"unexpected {event}")
raw = open(raw_path, "rb").read()
frames = events[-1].get("frames") if events else None
if len(raw) != 2 * (frames or 0):
    problems.append(f"{len(raw)} bytes of audio for {frames} frames")
samples = [int.from_bytes(raw[i:i + 2], "little", signed=True) / 32768 for i in range(0, len(raw) - 1, 2)]
if full and len(samples) < 12000:
    problems.append(f"only {len(samples)} samples")
elif full:
    # In 20 ms windows (20 periods of the tone), the 1 kHz component against the total power. The player may
    # underrun on a loaded machine and leave gaps, so the check asks for most windows to hold the tone.
    window = 320
    ratios = []
    for start in range(0, len(samples) - window + 1, window):
        part = samples[start:start + window]
        in_phase = sum(s * math.cos(2 * math.pi * i / 16) for i, s in enumerate(part))
        quadrature = sum(s * math.sin(2 * math.pi * i / 16) for i, s in enumerate(part))
        total = sum(s * s for s in part) / window
        ratios.append(2 * (in_phase ** 2 + quadrature ** 2) / window ** 2 / total if total > 0.01 else 0)
    toned = sum(1 for ratio in ratios if ratio > 0.95)
    if toned < 0.75 * len(ratios):
        problems.append(f"no 1 kHz tone: {toned} of {len(ratios)} windows hold it")
if problems:
    sys.exit("\n".join(problems))
PY
}

# Starts the helper with its stdin on a fifo that fd 3 holds open: start_helper ARGS...
start_helper() {
  rm -f "$work/stdin" "$work/o.raw" "$work/e.jsonl"
  mkfifo "$work/stdin"
  "$tap" "$@" <"$work/stdin" >"$work/o.raw" 2>"$work/e.jsonl" &
  helper=$!
  exec 3>"$work/stdin"
}

# Waits for the helper to end, sets status to its exit status, and lets go of its stdin.
wait_helper() {
  status=0
  wait "$helper" || status=$?
  helper=
  exec 3>&-
}

wait_for_ready() {
  for _ in $(seq 1 400); do
    grep -q '"ready"' "$work/e.jsonl" 2>/dev/null && return 0
    kill -0 "$helper" 2>/dev/null || fail "the helper ended before ready"
    sleep 0.05
  done
  fail "no ready event within 20 s"
}

play_test_tone "$work"
player=$tone_player
wait_for_test_tone speakers.monitor || fail "the tone did not reach the monitor"

echo "one second at 16000 Hz"
start_helper --seconds 1 --rate 16000
wait_helper
[[ $status == 0 ]] || fail "--seconds 1 exited with $status"
check_run "$work/e.jsonl" "$work/o.raw" full || fail "--seconds 1 run"

for signal in TERM INT HUP; do
  echo "SIG$signal"
  start_helper --rate 16000
  wait_for_ready
  kill -s "$signal" "$helper"
  wait_helper
  [[ $status == 0 ]] || fail "SIG$signal: exit status $status"
  check_run "$work/e.jsonl" "$work/o.raw" || fail "SIG$signal run"
done

echo "end of stdin"
start_helper --rate 16000
wait_for_ready
printf 'bytes that are read and ignored\n' >&3
exec 3>&-  # fd 3 was the last writer of its stdin
wait_helper
[[ $status == 0 ]] || fail "end of stdin: exit status $status"
check_run "$work/e.jsonl" "$work/o.raw" || fail "end of stdin run"

echo "no audio server"
status=0
PULSE_SERVER="unix:$work/no-such-socket" "$tap" --seconds 1 --rate 16000 </dev/null >"$work/o.raw" \
  2>"$work/e.jsonl" || status=$?
[[ $status == 1 ]] || fail "without a server: exit status $status"
[[ $("$events_check" <"$work/e.jsonl") == error ]] || fail "without a server: not one error line"

echo "all passed"
