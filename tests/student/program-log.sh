#!/usr/bin/env bash
# What the real program writes to its log in lectures and on page errors (program_log_test.py): a private audio
# server whose default microphone can be taken away, the development server on the address the built web UI
# names, and the program's standard error kept in the run's folder.
set -euo pipefail
source_dir=${TARVIK_SOURCE_DIR:?}
here=$(cd "$(dirname "$0")" && pwd)
source "$source_dir/tests/lib/test-run.sh"
start_test_run program-log

start_test_audio "${lecture_hall_audio[@]}"
export TARVIK_PROGRAM_LOG=$work/program.log
unset TARVIK_VERBOSE
run_desktop --own-network "$here/program_log_test.py"
