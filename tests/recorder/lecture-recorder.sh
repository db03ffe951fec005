#!/usr/bin/env bash
# Whole lectures through the real recorder: a private PulseAudio daemon plays espeak-ng speech, the recorder
# test program records against the development server's session stand-in, and the stand-in's record and Ogg
# stream are checked with opusdec. Cases: a "room" lecture from a microphone, a "video-call" lecture through
# the real tap helper, and a helper that fails (one notice, then the microphone).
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
