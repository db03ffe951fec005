#!/usr/bin/env bash
# Runs five seconds of two-source PCM through the mixer and muxer and checks the .opus file with opusinfo,
# oggz-validate, opusdec and libopusfile. A live stream never ends, so a missing end-of-stream is the one
# complaint allowed.
#   check-stream.sh OPUS_STREAM_WRITER OPUS_TONE_CHECK
set -euo pipefail
writer=$1
tone_check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A 440 Hz lecturer on the microphone over a quiet 1500 Hz hum of the computer's sound.
sox -n -r 16000 -c 1 -b 16 -e signed-integer -t raw "$work/mic.raw" synth 5 sine 440 vol 0.3
sox -n -r 16000 -c 1 -b 16 -e signed-integer -t raw "$work/system.raw" synth 5 sine 1500 vol 0.03
"$writer" "$work/mic.raw" "$work/system.raw" "$work/out.opus"

# 50 chunks of 4800 samples at 48 kHz, less the pre-skip of 312.
expected_48k=$((50 * 4800 - 312))

info=$(opusinfo "$work/out.opus" 2>&1) || true
echo "$info"
grep -q 'Pre-skip: 312$' <<<"$info" || fail "opusinfo: pre-skip is not 312"
grep -q 'Channels: 1$' <<<"$info" || fail "opusinfo: not one channel"
grep -q 'Original sample rate: 16000 Hz$' <<<"$info" || fail "opusinfo: original rate is not 16000 Hz"
grep -q 'Playback length: 0m:04.993s' <<<"$info" || fail "opusinfo: playback length"
complaints=$(grep -E 'WARNING|ERROR|[Ee]rror' <<<"$info" | grep -v 'EOS not set on stream 1' || true)
[[ -z "$complaints" ]] || fail "opusinfo complains: $complaints"

validate=$(oggz-validate "$work/out.opus" 2>&1) || true
echo "$validate"
other=$(grep -v -E '^.*out\.opus: Error:$|: missing \*\*\* eos$' <<<"$validate" || true)
[[ -z "$other" ]] || fail "oggz-validate reports more than the missing end of stream: $other"
grep -q 'missing \*\*\* eos' <<<"$validate" || fail "oggz-validate: expected only the missing end of stream"

opusdec --quiet --rate 48000 "$work/out.opus" "$work/out.wav"
decoded=$(soxi -s "$work/out.wav")
[[ "$decoded" == "$expected_48k" ]] || fail "opusdec decoded $decoded samples, expected $expected_48k"

"$tone_check" "$work/out.opus" 440 "$expected_48k" || fail "libopusfile: length or tone"
echo "encode stream: all checks passed"
