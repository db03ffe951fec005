#!/usr/bin/env bash
# runs last, beside the other long suites
# Fuzzes the parsers that read outside input for one minute each.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/scripts/fuzz" 60
