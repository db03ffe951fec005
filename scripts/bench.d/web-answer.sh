#!/usr/bin/env bash
# A 20,000-character chat answer shaped and rendered in chromium: an adversarial one beside a plain one. Target:
# under 100 ms each.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/desktop/web"
exec npx vite-node e2e/bench/answer-render.ts
