#!/usr/bin/env bash
# request_system_audio with the real tap helper: "granted" with an audio server, "denied" without one and
# "unsupported" when no helper lies beside the program.
set -euo pipefail
build=${TARVIK_BUILD_DIR:?}
source_dir=${TARVIK_SOURCE_DIR:?}
source "$source_dir/tests/lib/test-run.sh"
start_test_run probe
cp "$build/tests/recorder/system_audio_probe" "$work/"

expect() {
  local want=$1 got
  shift
  got=$(env "$@" "$work/system_audio_probe")
  if [[ "$got" != "$want" ]]; then
    echo "FAIL: expected $want, got $got ($*)" >&2
    exit 1
  fi
  echo "ok: $want"
}

expect unsupported PULSE_SERVER=unix:/nonexistent
cp "$build/bin/TarvikAudioTap" "$work/"
expect denied PULSE_SERVER=unix:"$work/no-server"
start_test_audio 'load-module module-null-sink sink_name=speakers' 'set-default-sink speakers'
expect granted PULSE_SERVER="$PULSE_SERVER"
