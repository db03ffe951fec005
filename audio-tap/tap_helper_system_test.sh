#!/usr/bin/env bash
# TarvikAudioTap against a private PulseAudio daemon whose default output, a null sink, plays a 1 kHz tone:
# a one-second run, each stop source, a reader that never reads, set-up failures, and the server going away.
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

# A reader that keeps the pipe open and never reads: once the pipe is full, each stop source must still end the
# helper in order, at once. Prints the stop time, the figure the recorder's supervision relies on.
echo "a reader that never reads"
python3 - "$tap" <<'PY' || fail "a reader that never reads"
import json, os, signal, subprocess, sys, time
tap = sys.argv[1]
for stop in ("SIGTERM", "end of stdin", "--seconds 3"):
    out = os.pipe()
    args = [tap, "--rate", "16000"] + (["--seconds", "3"] if stop == "--seconds 3" else [])
    helper = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=out[1], stderr=subprocess.PIPE)
    # A writer of its own, non-blocking, finds out when the pipe has no page left for another block.
    probe = os.open(f"/proc/self/fd/{out[1]}", os.O_WRONLY | os.O_NONBLOCK)
    os.close(out[1])
    deadline = time.monotonic() + 30
    while True:
        try:
            os.write(probe, bytes(4096))
        except BlockingIOError:
            break
        if time.monotonic() > deadline:
            sys.exit(f"{stop}: the pipe did not fill")
        time.sleep(0.02)
    os.close(probe)
    started = time.monotonic()
    if stop == "SIGTERM":
        helper.send_signal(signal.SIGTERM)
    elif stop == "end of stdin":
        helper.stdin.close()
    try:
        status = helper.wait(timeout=30)
    except subprocess.TimeoutExpired:
        helper.kill()
        sys.exit(f"{stop}: the helper did not end while its reader read nothing")
    stop_ms = (time.monotonic() - started) * 1000
    lines = [json.loads(line) for line in helper.stderr.read().splitlines()]
    if status != 0 or lines[-1].get("type") != "stopped":
        sys.exit(f"{stop}: exit status {status}, events {lines}")
    if stop != "--seconds 3":
        print(f"  stop time with a stuck reader ({stop}): {stop_ms:.0f} ms")
    os.close(out[0])
PY

# Each set-up failure that the Parts' texts name alike says which it was in "detail".
echo "set-up failures"
python3 - "$tap" "$work" <<'PY' || fail "set-up failures"
import json, os, socket, subprocess, sys
tap, work = sys.argv[1], sys.argv[2]
refusing = socket.socket(socket.AF_UNIX)
refusing.bind(f"{work}/refusing")
refusing.close()  # the socket file stays, with nobody listening behind it
silent = socket.socket(socket.AF_UNIX)
silent.bind(f"{work}/silent")
silent.listen(4)  # connections are queued and never answered
cases = [
    ("no audio server", f"unix:{work}/no-such-socket", [], "no default output device", "no audio server: "),
    ("a dead socket", f"unix:{work}/refusing", [], "no default output device",
     "no audio server: Connection refused"),
    ("a server that never answers", f"unix:{work}/silent", [], "no default output device",
     "the audio server did not answer within 5 s"),
    ("--rate 0", os.environ["PULSE_SERVER"], ["--rate", "0"],
     "could not build a converter from the tap format to 16 kHz mono PCM16",
     "rates must lie within 1000 to 384000 Hz, got 48000 to 0 Hz"),
]
problems = []
for what, server, args, message, detail in cases:
    run = subprocess.run([tap, "--seconds", "1", *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env={**os.environ, "PULSE_SERVER": server}, timeout=60)
    lines = [json.loads(line) for line in run.stderr.splitlines()]
    if run.returncode != 1 or len(lines) != 1 or lines[0].get("message") != message or \
            not lines[0].get("detail", "").startswith(detail):
        problems.append(f"{what}: exit status {run.returncode}, events {lines}")
sys.exit("\n".join(problems) or None)
PY

# The audio server going away mid-capture ends the helper in order (the desktop program reports the computer's
# sound as lost); a helper started once the server is back captures again.
echo "the audio server stops and comes back"
start_helper --rate 16000
wait_for_ready
"$source_dir/tests/lib/pulse-daemon" --stop "$PULSE_DAEMON_PID" "$PULSE_DIR"
for _ in $(seq 1 600); do kill -0 "$helper" 2>/dev/null || break; sleep 0.05; done
kill -0 "$helper" 2>/dev/null && fail "the helper runs on without its audio server"
wait_helper
[[ $status == 1 ]] || fail "server gone: exit status $status"
"$events_check" <"$work/e.jsonl" >/dev/null || fail "server gone: the desktop's reader refused a line"
kinds=$(python3 -c 'import json, sys; print(" ".join(json.loads(l)["type"] for l in open(sys.argv[1])))' \
  "$work/e.jsonl")
[[ $kinds =~ ^ready(\ level)*\ error\ stopped$ ]] || fail "server gone: events $kinds"
daemon=$("$source_dir/tests/lib/pulse-daemon" 'load-module module-null-sink sink_name=speakers rate=48000' \
  'set-default-sink speakers')
eval "export $daemon"
start_helper --seconds 1 --rate 16000
wait_helper
[[ $status == 0 ]] || fail "server back: exit status $status"
check_run "$work/e.jsonl" "$work/o.raw" || fail "server back"

echo "all passed"
