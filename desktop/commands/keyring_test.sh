#!/usr/bin/env bash
# Runs the given test program against a private, unlocked gnome-keyring in a D-Bus session of its own.
set -euo pipefail
test_program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
exec dbus-run-session -- bash -c '
  set -euo pipefail
  # An empty password would make the daemon ask for one through a prompt, which fails without a desktop.
  printf "test-keyring-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true" && break
    sleep 0.05
  done
  exec "$0"
' "$test_program"
