#!/usr/bin/env bash
# A student's lectures through the real program (student_lectures_test.py): speech played in the lecture hall
# reaches the default microphone, the computer's sound plays into the default output; the development server
# stands in for the service on the address the built web UI names. Screenshots go to the build folder.
set -euo pipefail
source_dir=${TARVIK_SOURCE_DIR:?}
here=$(cd "$(dirname "$0")" && pwd)
source "$source_dir/tests/lib/test-run.sh"
start_test_run student

start_test_audio "${lecture_hall_audio[@]}"

espeak-ng -w "$work/speech.wav" "Today we look at how a signal is sampled, and why the sampling rate must be at least
  twice the highest frequency we want to keep."
export TARVIK_SPEECH=$work/speech.wav TARVIK_SHOTS=${TARVIK_SHOTS:-$TARVIK_BUILD_DIR/student-lectures}
run_desktop --own-network --compositor "$here/student_lectures_test.py"
