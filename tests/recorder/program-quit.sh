#!/usr/bin/env bash
# Quitting the real desktop program during a lecture: a private PulseAudio microphone, the session stand-in, and
# the program under its own X server and D-Bus session, driven by program_quit_test.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
source "$source_dir/tests/lib/test-run.sh"
start_test_run program-quit

start_test_audio 'load-module module-sine-source source_name=lecture_mic rate=48000' 'set-default-source lecture_mic'
start_test_stand_in
use_private_home
"$source_dir/tests/lib/desktop-session" python3 "$here/program_quit_test.py"
