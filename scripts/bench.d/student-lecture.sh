#!/usr/bin/env bash
# A student's lecture through the real program (tests/student): resident memory of each process, CPU of the
# native side per minute of lecture, start to the home screen, and the audio the session service received
# against the speech played into the hall's microphone. The room lecture runs for a minute here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if ! TARVIK_SOURCE_DIR=$root TARVIK_BUILD_DIR=$build TARVIK_LECTURE_SECONDS=60 \
  "$root/tests/student/student-lectures.sh" >"$out" 2>&1; then
  cat "$out"
  echo "student-lecture: the lecture failed" >&2
  exit 1
fi
sed -n 's/^figures: //p' "$out"
