#!/usr/bin/env bash
# The web UI and its records package (desktop/api): type check, lint, unit tests, the production build and its
# check, then the browser tests in Debian's chromium against the built pages and the development server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/desktop/api"
npx tsc --noEmit
npx eslint .
npx vitest run
cd "$root/desktop/web"
npx tsc --noEmit
npx eslint .
npx vitest run
bash "$root/scripts/build.d/10-web.sh"
node scripts/check-build.mjs
# Headless chromium needs neither the X server nor the D-Bus session the system tests share, and an accessibility
# bus that they left behind can stall its pages: the browser tests run without both.
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS npx vitest run --config vitest.e2e.config.ts
