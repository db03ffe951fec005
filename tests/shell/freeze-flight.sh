#!/usr/bin/env bash
# The freeze overlay and the main window's flight in the real program with a compositing manager, on an X server
# and in a D-Bus session of their own; driven by freeze_flight_test.py. FREEZE_LOOPS sets the rounds of the show and
# hide race (200 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$TARVIK_SOURCE_DIR/tests/lib/test-run.sh"
start_test_run freeze-flight
use_private_home
"$TARVIK_SOURCE_DIR/tests/lib/desktop-session" "$TARVIK_SOURCE_DIR/tests/lib/with-compositor" \
  python3 "$here/freeze_flight_test.py"
