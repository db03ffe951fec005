#!/usr/bin/env bash
# A lecture through the real program whose pages' web process is killed mid-lecture (page_crash_test.py): the
# hall's microphone hears speech, the development server stands in for the service. Debian's Python runs the
# test, for its accessibility bindings (python3-gi, gir1.2-atspi-2.0). Screenshots go to the build folder.
set -euo pipefail
source_dir=${TARVIK_SOURCE_DIR:?}
here=$(cd "$(dirname "$0")" && pwd)
source "$source_dir/tests/lib/test-run.sh"
start_test_run page-crash

start_test_audio "${lecture_hall_audio[@]}"

espeak-ng -w "$work/speech.wav" "A signal sampled below twice its highest frequency folds back as a lower one."
export TARVIK_SPEECH=$work/speech.wav TARVIK_SHOTS=${TARVIK_SHOTS:-$TARVIK_BUILD_DIR/page-crash}
run_desktop --own-network --compositor /usr/bin/python3 "$here/page_crash_test.py"
