#!/usr/bin/env bash
# Serves update manifests and minisign-signed packages over HTTPS with a test CA, then runs the updater's
# tests against them and checks the process restart.
set -euo pipefail
test_program=$(realpath "$1")
restart_probe=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$TARVIK_SOURCE_DIR/tests/lib/test-run.sh"
source "$TARVIK_SOURCE_DIR/tests/lib/test-ca.sh"
start_test_run updater
cd "$work"

# A CA and a server certificate for localhost.
make_test_ca test-ca
make_test_certificate localhost test-ca DNS:localhost

# The update key, another key, and the packages.
mkdir www
minisign -G -W -p update.pub -s update.key >/dev/null
minisign -G -W -p other.pub -s other.key >/dev/null
head -c 200000 /dev/urandom >www/package
cp www/package www/package.legacy
minisign -S -s update.key -m www/package -t "tarvik-desktop 0.1.34" >/dev/null
minisign -S -l -s update.key -m www/package.legacy -t "tarvik-desktop 0.1.34 legacy" >/dev/null
cp www/package www/package.other
minisign -S -s other.key -m www/package.other -t "tarvik-desktop 0.1.34" >/dev/null
# Validly signed packages whose signature does not vouch for the version offered: an older release offered as
# a newer one, a release as old as the running one, and a signature that names no version.
cp www/package www/package.older
minisign -S -s update.key -m www/package.older -t "tarvik-desktop 0.1.32" >/dev/null
cp www/package www/package.same
minisign -S -s update.key -m www/package.same -t "tarvik-desktop 0.1.33" >/dev/null
cp www/package www/package.unversioned
minisign -S -s update.key -m www/package.unversioned >/dev/null
# A signature whose trusted comment was edited after signing.
sed '3s/.*/trusted comment: tarvik-desktop 9.9.9/' www/package.minisig >www/package.comment.minisig
# The same package with one byte flipped, under the original signature (flipped, so a random byte that
# already held the new value cannot leave the package unchanged).
cp www/package www/package.tampered
byte=$(od -An -tu1 -j1000 -N1 www/package)
printf "\\$(printf '%03o' $((255 - byte)))" | dd of=www/package.tampered bs=1 seek=1000 conv=notrunc status=none
cmp -s www/package www/package.tampered && { echo "tampering changed nothing" >&2; exit 1; }

node "$here/test_https_server.mjs" localhost.pem localhost.key www >port &
stop_with_run $!
for _ in $(seq 1 200); do [[ -s port ]] && break; sleep 0.05; done
port=$(head -n1 port)
[[ -n "$port" ]] || { echo "the test server did not start" >&2; exit 1; }
base="https://localhost:$port"

manifest() {  # name version package signature-file
  printf '{"version": "%s", "notes": "test", "pub_date": "2026-12-17T12:00:00Z", "platforms": {"linux-x86_64": {"url": "%s/%s", "signature": "%s"}}}\n' \
    "$2" "$base" "$3" "$(base64 -w0 "www/$4")" >"www/$1"
}
manifest latest.json 0.1.34 package package.minisig
manifest legacy.json 0.1.34 package.legacy package.legacy.minisig
manifest tampered.json 0.1.34 package.tampered package.minisig
manifest other-key.json 0.1.34 package.other package.other.minisig
manifest comment.json 0.1.34 package package.comment.minisig
manifest same.json 0.1.33 package package.minisig
manifest older.json 0.1.34 package.older package.older.minisig
manifest unversioned.json 0.1.34 package.unversioned package.unversioned.minisig
# A package larger than the updater's limit, streamed by the server without a length.
manifest huge.json 0.1.34 huge package.minisig
printf '{"version": "0.1", "platforms": {}}\n' >www/invalid.json

TARVIK_UPDATE_BASE=$base TARVIK_UPDATE_CA=$work/test-ca.pem TARVIK_UPDATE_KEY=$(base64 -w0 update.pub) \
  TARVIK_UPDATE_PACKAGE=$work/www/package TARVIK_UPDATE_SAME_SIGNATURE=$(base64 -w0 www/package.same.minisig) \
  "$test_program"

output=$("$restart_probe" one "two words")
[[ "$output" == "restarted with one two words" ]] || { echo "restart gave: $output" >&2; exit 1; }
echo "restart: ok"
