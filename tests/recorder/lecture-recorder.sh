#!/usr/bin/env bash
# Whole lectures through the real recorder: a private PulseAudio daemon plays espeak-ng speech, the recorder
# test program records against the development server's session stand-in, and the stand-in's record and Ogg
# stream are checked with opusdec. Cases: a "room" lecture from a microphone, a "video-call" lecture through
# the real tap helper, the helper killed mid-lecture (started again, the gap reported), and a helper that fails
# (one notice, then the microphone).
set -euo pipefail
build=${TARVIK_BUILD_DIR:?}
source_dir=${TARVIK_SOURCE_DIR:?}
source "$source_dir/tests/lib/test-run.sh"
start_test_run lecture
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The room's sound reaches the recorder as a microphone: the monitor of a null sink, remapped into a source.
start_test_audio 'load-module module-null-sink sink_name=room' \
  'load-module module-remap-source source_name=lecture_mic master=room.monitor' \
  'set-default-source lecture_mic' \
  'load-module module-null-sink sink_name=speakers' \
  'set-default-sink speakers'

# Two seconds of silence, the speech, then silence to the end of the lecture.
espeak-ng -w "$work/speech.wav" "The second law of thermodynamics says that the entropy of an isolated system never decreases."
speech_seconds=$(soxi -D "$work/speech.wav")
sox -n -r "$(soxi -r "$work/speech.wav")" -c 1 "$work/silence.wav" trim 0 2
sox "$work/silence.wav" "$work/speech.wav" "$work/silence.wav" "$work/lecture.wav"

start_test_stand_in || fail "no session stand-in"
port=$STAND_IN_PORT
url="ws://127.0.0.1:$port/v1/session"

mkdir -p "$work/bin"
cp "$build/tests/recorder/lecture_recorder" "$work/bin/"

# Runs one lecture; plays the lecture audio into $1 once the recording is live. Output: $work/$2.jsonl
record() {
  local sink=$1 name=$2 venue=$3 seconds=$4
  "$work/bin/lecture_recorder" --url "$url" --session-id "$name" --venue "$venue" --seconds "$seconds" \
    >"$work/$name.jsonl" &
  local recorder=$!
  for _ in $(seq 1 400); do
    grep -q '"status":"recording"' "$work/$name.jsonl" 2>/dev/null && break
    sleep 0.05
  done
  # A player with room to spare: one that runs dry under a busy machine stretches the speech it plays.
  paplay --latency-msec=200 -d "$sink" "$work/lecture.wav" &
  local player=$!
  wait "$recorder" || fail "$name: the recorder failed: $(cat "$work/$name.jsonl")"
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
}

states() { jq -r 'select(.event == "capture://state") | .payload.status' "$1" | uniq | paste -sd' '; }
session_record() { curl -fsS "http://127.0.0.1:$port/control/sessions/$1"; }

check_stream() {
  local name=$1 seconds=$2
  local stream
  stream=$(session_record "$name" | jq -r '.connections[0].streamFile')
  [[ -f "$stream" ]] || fail "$name: no stream file"
  opusdec --quiet "$stream" "$work/$name.wav" 2>/dev/null
  local decoded
  decoded=$(soxi -D "$work/$name.wav")
  awk -v d="$decoded" -v s="$seconds" 'BEGIN { exit !(d > s - 0.8 && d < s + 0.8) }' ||
    fail "$name: the stream holds $decoded s of a $seconds s lecture"
  # Speech marks: the first speaking span is about as long as the speech (plus the 800 ms hangover).
  local span
  span=$(session_record "$name" | jq '[.connections[0].texts[].message | select(.type == "vad")] as $v
      | ($v | map(select(.speaking == true)) | first | .at_ms) as $from
      | ($v | map(select(.speaking == false and .at_ms > $from)) | first | .at_ms) as $to
      | if $from == null or $to == null then -1 else ($to - $from) / 1000 end')
  awk -v span="$span" -v speech="$speech_seconds" 'BEGIN { exit !(span > speech - 1.0 && span < speech + 2.0) }' ||
    fail "$name: speech marked for $span s where $speech_seconds s were spoken"
  # Where: the speech began 2 s into the playback, which started when the lecture reported "recording".
  local offset recording from
  offset=$(jq -r 'select(.event == "session://message" and .payload.type == "state") | .payload.timeline_offset_ms' \
    "$work/$name.jsonl" | head -1)
  recording=$(jq -r 'select(.event == "capture://state" and .payload.status == "recording") | .payload.elapsedMs' \
    "$work/$name.jsonl" | head -1)
  from=$(session_record "$name" | jq '[.connections[0].texts[].message | select(.type == "vad" and .speaking == true)]
      | first | .at_ms')
  # A null sink's monitor starts about 1.5 s late, so the mark may trail the speech, never lead it.
  local late_ms=$((from - offset - recording - 2000))
  ((late_ms > -300 && late_ms < 3500)) || fail "$name: speech marked at $from ms, $late_ms ms off where it was played"
  echo "ok: $name: $decoded s decoded, speech marked from $late_ms ms after it began, for $span s of $speech_seconds s"
}

lecture_seconds=$(awk -v s="$speech_seconds" 'BEGIN { printf "%.1f", s + 5 }')

# A room lecture from the microphone.
record room room-1 room "$lecture_seconds"
[[ "$(states "$work/room-1.jsonl")" == "starting recording idle" ]] ||
  fail "room: states were $(states "$work/room-1.jsonl")"
check_stream room-1 "$lecture_seconds"
grep '"figure"' "$work/room-1.jsonl"

# A video call: the computer's sound through the real helper.
cp "$build/bin/TarvikAudioTap" "$work/bin/"
record speakers call-1 video-call "$lecture_seconds"
[[ "$(states "$work/call-1.jsonl")" == "starting recording idle" ]] ||
  fail "video call: states were $(states "$work/call-1.jsonl")"
if grep -q 'system audio unavailable' "$work/call-1.jsonl"; then fail "video call: the helper was not used"; fi
check_stream call-1 "$lecture_seconds"

# The helper killed in the middle of a video call: it is started again, the gap is reported, and the audio after
# it keeps its place on the timeline. A steady tone plays throughout, so any silence in the stream is lost audio.
sox -n -r 48000 -c 2 "$work/tone.wav" synth 60 sine 440 vol 0.3
call_seconds=14
"$work/bin/lecture_recorder" --url "$url" --session-id call-2 --venue video-call --seconds "$call_seconds" \
  >"$work/call-2.jsonl" 2>"$work/call-2.log" &
recorder=$!
for _ in $(seq 1 400); do
  grep -q '"status":"recording"' "$work/call-2.jsonl" 2>/dev/null && break
  sleep 0.05
done
paplay --latency-msec=20 -d speakers "$work/tone.wav" &
player=$!
# Five seconds into the lecture (the null sink's monitor starts late), the helper is killed.
for _ in $(seq 1 600); do
  (($(session_record call-2 | jq '.connections[0].audioPackets // 0') >= 250)) && break
  sleep 0.05
done
helper=$(pgrep -P "$recorder" -x TarvikAudioTap) || fail "killed helper: no helper under the recorder"
kill -KILL "$helper"
wait "$recorder" || fail "killed helper: the recorder failed: $(cat "$work/call-2.jsonl")"
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
[[ "$(jq -r 'select(.event == "capture://state") | .payload.lost // "-"' "$work/call-2.jsonl" | uniq | paste -sd' ')" \
  == "- computer_sound -" ]] || fail "killed helper: states were $(grep capture://state "$work/call-2.jsonl")"
grep -q "the computer's sound is back" "$work/call-2.jsonl" || fail "killed helper: no notice of the return"
grep -q "the system-audio tap ended (exit None); starting it again" "$work/call-2.log" &&
  grep -q "the computer's sound is back: its helper started again in" "$work/call-2.log" ||
  fail "killed helper: the log says: $(cat "$work/call-2.log")"
stream=$(session_record call-2 | jq -r '.connections[0].streamFile')
opusdec --quiet "$stream" "$work/call-2.wav" 2>/dev/null
decoded=$(soxi -D "$work/call-2.wav")
awk -v d="$decoded" -v s="$call_seconds" 'BEGIN { exit !(d > s - 0.8 && d < s + 0.8) }' ||
  fail "killed helper: the stream holds $decoded s of a $call_seconds s lecture"
# The longest quiet run (10 ms frames under -40 dBFS) between the tone's first and last sound is the audio lost.
lost_ms=$(python3 - "$work/call-2.wav" <<'PY'
import array, math, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    samples = array.array("h", w.readframes(w.getnframes()))
frame = rate // 100 * channels
loud = [math.sqrt(sum(x * x for x in samples[i:i + frame]) / frame) > 327 for i in range(0, len(samples) - frame, frame)]
first, last = loud.index(True), len(loud) - 1 - loud[::-1].index(True)
longest = run = 0
for flag in loud[first:last + 1]:
    run = 0 if flag else run + 1
    longest = max(longest, run)
print(longest * 10)
PY
)
((lost_ms < 2000)) || fail "killed helper: $lost_ms ms of the computer's sound were lost"
echo "ok: killed helper: started again, $lost_ms ms lost, $decoded s decoded; $(grep -o 'its helper started again.*' \
  "$work/call-2.log")"
echo "{\"figure\":\"helper_killed_lost_ms\",\"value\":$lost_ms}"

# A helper that fails: one notice, and the lecture records from the microphone.
cat >"$work/bin/TarvikAudioTap" <<'HELPER'
#!/bin/sh
echo '{"type":"error","message":"tap refused"}' >&2
exit 1
HELPER
chmod +x "$work/bin/TarvikAudioTap"
record room fallback-1 video-call "$lecture_seconds"
notices=$(jq -r 'select(.event == "capture://notice") | .payload' "$work/fallback-1.jsonl")
[[ "$notices" == "system audio unavailable: tap refused" ]] || fail "fallback: notices were: $notices"
check_stream fallback-1 "$lecture_seconds"
