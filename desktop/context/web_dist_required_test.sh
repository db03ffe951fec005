#!/usr/bin/env bash
# Configures the project without a built web UI: a release build must fail and name the missing pages; a
# development build must go on and warn that it embeds the fixture pages.
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# CMake wraps its messages: look for a text in the log with its line breaks folded.
says() { tr -s ' \n' '  ' <"$work/$1.log" | grep -q "$2"; }

configure() { cmake -S "$source_dir" -B "$work/$1" -G Ninja -DCMAKE_BUILD_TYPE="$1" -DTARVIK_WEB_DIST="$work/no-dist" \
  >"$work/$1.log" 2>&1; }

if configure Release; then
  echo "a release build without the web UI was configured"; status=1
elif ! says Release "a release build must embed the real pages"; then
  echo "the release refusal does not say why:"; cat "$work/Release.log"; status=1
fi

if ! configure Debug; then
  echo "a development build without the web UI failed:"; cat "$work/Debug.log"; status=1
elif ! says Debug "embeds the test fixture pages"; then
  echo "a development build without the web UI did not warn:"; cat "$work/Debug.log"; status=1
fi
exit $status
