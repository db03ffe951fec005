#!/usr/bin/env bash
# The web UI: type check, lint, unit tests, the production build and its check, then the browser tests in
# Debian's chromium against the built pages and the development server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/desktop/web"
npx tsc --noEmit
npx eslint .
npx vitest run
bash "$root/scripts/build.d/10-web.sh"
node scripts/check-build.mjs
npx vitest run --config vitest.e2e.config.ts
