#!/usr/bin/env bash
# Course files: a 100-page PDF's text extraction time with the web UI's reader beside pdftotext on the same file.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/desktop/web"
exec npx vite-node bench/pdf-text.bench.ts
