# Sourced by the helper's system test and CPU measurement: plays a 1 kHz tone on a private PulseAudio daemon's
# default sink and waits until its monitor carries it. Needs PULSE_SERVER set and a work folder.

# play_test_tone WORK_DIR: starts the tone for 300 s and sets tone_player to the player's process id.
# A null sink's monitor stays silent for about 1.5 s after playback begins, so the tone starts before any capture
# and plays to the end. The player keeps 200 ms in hand: one that runs dry on a busy machine leaves gaps in the tone.
play_test_tone() {
  sox -q -n -r 48000 -b 16 -c 1 "$1/tone.wav" synth 300 sine 1000 vol 0.5
  paplay --latency-msec=200 "$1/tone.wav" &
  tone_player=$!
}

# wait_for_test_tone MONITOR_SOURCE: returns once the monitor delivers the tone; fails after 30 s.
wait_for_test_tone() {
  # parec ends by a broken pipe once the tone is seen.
  { timeout 30 parec -d "$1" --latency-msec=20 --format=s16le --rate=48000 --channels=1 2>/dev/null || true; } |
    python3 -c '
import sys
while chunk := sys.stdin.buffer.read(960):
    if max(abs(int.from_bytes(chunk[i:i + 2], "little", signed=True)) for i in range(0, len(chunk) - 1, 2)) > 8000:
        break
else:
    sys.exit("the monitor never carried the tone")
'
}
