#!/usr/bin/env bash
# A one-minute room lecture through the real recorder against the session stand-in, with speech playing into
# a private PulseAudio microphone. Prints the recorder test program's figures: the delay from microphone
# samples reaching the recorder to the hand-over of their Ogg packets to the session task (p50, p99; target
# p99 under 150 ms), the program's CPU per minute of lecture (target under 2% of one core), the CPU time of
# each of its threads and their wake-ups per second.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
seconds=${TARVIK_LECTURE_SECONDS:-60}
work=$(mktemp -d /tmp/tarvik-lecture-bench.XXXXXX)
server_pid=""
pulse_pid=""
pulse_dir=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; fi
  if [[ -n "$pulse_pid" ]]; then "$root/tests/lib/pulse-daemon" --stop "$pulse_pid" "$pulse_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT

eval "export $("$root/tests/lib/pulse-daemon" 'load-module module-null-sink sink_name=room' \
  'load-module module-remap-source source_name=lecture_mic master=room.monitor' 'set-default-source lecture_mic')"
pulse_pid=$PULSE_DAEMON_PID
pulse_dir=$PULSE_DIR
source "$root/tests/lib/stand-in.sh"
start_stand_in "$work" "$work/server.out"
server_pid=$STAND_IN_PID
port=$STAND_IN_PORT

espeak-ng -w "$work/speech.wav" "$(for _ in $(seq 1 40); do printf 'Entropy never decreases in an isolated system. '; done)"
paplay --latency-msec=20 -d room "$work/speech.wav" &
"$build/tests/recorder/lecture_recorder" --url "ws://127.0.0.1:$port/v1/session" --session-id bench-1 \
  --seconds "$seconds" >"$work/out.jsonl" &
recorder=$!
# Wake-ups of each thread: the times it went to sleep and woke again (its voluntary context switches),
# counted between two snapshots once the lecture runs.
switches() {
  for task in /proc/"$recorder"/task/*; do
    awk -v tid="${task##*/}" -v name="$(cat "$task/comm")" \
      '/^voluntary_ctxt_switches/ { n = $2 } END { print tid, name, n }' "$task/status"
  done
}
sleep 5
before=$(switches)
sleep $((seconds - 7))
after=$(switches)
echo "Wake-ups per second by thread over $((seconds - 7)) s (target: at most 60 on the audio callback thread):"
join <(sort <<<"$before") <(sort <<<"$after") |
  awk -v s=$((seconds - 7)) '{ printf "  %-16s %.1f\n", $2, ($5 - $3) / s }'
echo "CPU seconds by thread after $((seconds - 2)) s:"
for task in /proc/"$recorder"/task/*; do
  awk -v name="$(cat "$task/comm")" '{ printf "  %-16s %.2f\n", name, ($14 + $15) / 100 }' "$task/stat"
done
wait "$recorder"
grep '"figure"' "$work/out.jsonl"
