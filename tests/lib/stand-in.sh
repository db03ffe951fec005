# Sourced by tests: start_stand_in RECORD_DIR LOG starts the development server's session stand-in in the
# background of the calling shell and sets STAND_IN_PORT and STAND_IN_PID. The stand-in ends by itself when
# its parent does, so it must be started from the test's own shell, not from a helper script.
# Stop it with: kill "$STAND_IN_PID"
start_stand_in() {
  local record_dir=$1 log=$2
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$record_dir"
  (cd "$root/devserver" && exec node --import tsx src/session/standalone.ts --record-dir "$record_dir") >"$log" 2>&1 &
  STAND_IN_PID=$!
  STAND_IN_PORT=""
  for _ in $(seq 1 400); do
    STAND_IN_PORT=$(awk '/^listening/ {print $2; exit}' "$log" 2>/dev/null)
    [[ -n "$STAND_IN_PORT" ]] && return 0
    kill -0 "$STAND_IN_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "the session stand-in did not start; its output:" >&2
  cat "$log" >&2 || true
  return 1
}
