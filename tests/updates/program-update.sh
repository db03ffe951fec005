#!/usr/bin/env bash
# The real program updating itself from the development server. This build, copied to a folder of its own, is
# the installed 0.1.33; the next version is the same build with its version text made "0.1.34" (a release
# differs from it for the updater in nothing else that matters here), signed with minisign under a trusted
# comment naming that version, and served with the manifest by the development server over HTTPS with a test
# CA. The program takes the manifest address, the public key and the CA through a test build's options.
# Driven by program_update_test.py, each run through tests/lib/desktop-test with a home of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
build=${TARVIK_BUILD_DIR:?}
source "$source_dir/tests/lib/test-run.sh"
source "$source_dir/tests/lib/test-ca.sh"
start_test_run update
cd "$work"

make_test_ca test-ca
make_test_certificate localhost test-ca DNS:localhost

mkdir downloads
minisign -G -W -p update.pub -s update.key >/dev/null
python3 - "$build/bin/tarvik-desktop" downloads/tarvik-desktop-0.1.34 <<'PY'
import sys
program = open(sys.argv[1], "rb").read()
# The version text sits in the program's read-only data as a C string.
count = program.count(b"0.1.33\0")
if count == 0:
    sys.exit("the program holds no version text 0.1.33")
open(sys.argv[2], "wb").write(program.replace(b"0.1.33\0", b"0.1.34\0"))
PY
chmod 755 downloads/tarvik-desktop-0.1.34
minisign -S -s update.key -m downloads/tarvik-desktop-0.1.34 -t "tarvik-desktop 0.1.34" >/dev/null
# The same package with one byte changed, under the original signature.
cp downloads/tarvik-desktop-0.1.34 downloads/tampered-0.1.34
cp downloads/tarvik-desktop-0.1.34.minisig downloads/tampered-0.1.34.minisig
python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(4096); b = f.read(1); f.seek(4096); f.write(bytes([b[0] ^ 0xff]))' downloads/tampered-0.1.34

(cd "$source_dir/devserver" && exec node --import tsx src/server.ts --port 0 --tls-cert "$work/localhost.pem" \
  --tls-key "$work/localhost.key" --downloads "$work/downloads") >server.out 2>&1 &
server_pid=$!
stop_with_run "$server_pid"
port=""
for _ in $(seq 1 400); do
  port=$(sed -n 's|.*listening on https://[^:]*:\([0-9]*\).*|\1|p' server.out)
  [[ -n "$port" ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -n "$port" ]] || { echo "the development server did not start:" >&2; cat server.out >&2; exit 1; }
downloads="https://localhost:$port/storage/v1/object/public/downloads"
manifest() {  # name package
  printf '{"version": "0.1.34", "notes": "Faster start", "pub_date": "2026-12-17T12:00:00Z", "platforms": {"linux-x86_64": {"url": "%s/%s", "signature": "%s"}}}\n' \
    "$downloads" "$2" "$(base64 -w0 "downloads/$2.minisig")" >"downloads/$1"
}
manifest latest.json tarvik-desktop-0.1.34
manifest tampered.json tampered-0.1.34

export UPDATE_WORK=$work UPDATE_DOWNLOADS=$downloads UPDATE_KEY=$(base64 -w0 update.pub) UPDATE_CA=$work/test-ca.pem
for run in updated tampered; do
  mkdir -p "$work/$run/installed"
  cp "$build/bin/tarvik-desktop" "$work/$run/installed/tarvik-desktop"
  "$source_dir/tests/lib/desktop-test" "$here/program_update_test.py" "$run"
done
