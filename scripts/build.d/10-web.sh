#!/usr/bin/env bash
# Builds the web UI into desktop/web/dist when its sources changed since the last build; the native build embeds
# dist. Quick when nothing changed.
set -euo pipefail
web=$(cd "$(dirname "$0")/../../desktop/web" && pwd)
cd "$web"
# package.json (and its lock) carry the build's project version, which CMakeLists.txt alone writes.
version=$(sed -n 's/^project(tarvik VERSION \([0-9.]*\) .*/\1/p' ../../CMakeLists.txt)
if [[ -n "$version" && "$(node -p 'require("./package.json").version')" != "$version" ]]; then
  npm version --no-git-tag-version "$version" >/dev/null
fi
# The pages link the records package of desktop/api, which installs its own packages. Either is installed again
# when its lock changed since (a merge may bring a new package).
for project in ../api .; do
  if [[ ! -f "$project/node_modules/.package-lock.json" || "$project/package-lock.json" -nt "$project/node_modules/.package-lock.json" ]]; then
    (cd "$project" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
# The stamp covers every source and config file of both (not node_modules, not dist, not the tests' own output).
stamp_file=.cache/dist-source-stamp
stamp=$(find . ../api \( -path ./node_modules -o -path ../api/node_modules -o -path ./dist -o -path ./.cache -o -path ./test-results \) -prune -o -type f -print0 |
  LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
if [[ -f dist/index.html && -f "$stamp_file" && "$(cat "$stamp_file")" == "$stamp" ]]; then
  exit 0
fi
echo "build: web UI"
npx vite build --logLevel warn
mkdir -p .cache
echo "$stamp" >"$stamp_file"
