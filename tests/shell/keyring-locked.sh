#!/usr/bin/env bash
# The real program with a locked keyring, as after a login that did not unlock it: a keyring item the program
# reads, the login keyring locked again, and the desktop's password prompter showing its prompts on this run's X
# server, where keyring_locked_test.py turns them down. Prints how long a command takes to answer meanwhile.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$TARVIK_SOURCE_DIR/tests/lib/test-run.sh"
start_test_run keyring-locked
run_desktop bash -c '
  set -euo pipefail
  printf "kept" | secret-tool store --label="locked keyring test" service app.tarvik.desktop account tv.locked-test
  # The prompter, started here rather than by D-Bus, is the one that can reach the X server.
  /usr/libexec/gcr-prompter &
  prompter=$!
  trap "kill $prompter 2>/dev/null || true" EXIT
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.gnome.keyring.SystemPrompter | grep -q "boolean true" && break
    sleep 0.05
  done
  gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.Lock "[\"/org/freedesktop/secrets/collection/login\"]" >/dev/null
  python3 "$0"' "$here/keyring_locked_test.py"
