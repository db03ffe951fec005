#!/usr/bin/env bash
# runs in the background
# Fuzzes the parsers that read outside input for one minute each.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/scripts/fuzz" 60
