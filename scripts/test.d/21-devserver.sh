#!/usr/bin/env bash
# The development server: type check and its tests (which also check its answers against the web UI's schemas).
set -euo pipefail
cd "$(dirname "$0")/../../devserver"
npx tsc --noEmit
npm test
