#!/usr/bin/env bash
# TLS cases of the session connection against openssl s_server: every weak or untrusted server fails,
# a good certificate from the test CA gets through TLS to the HTTP upgrade. Then a whole wss upgrade
# against the session stand-in serving that certificate.
set -euo pipefail
probe="$TARVIK_BUILD_DIR/transport/client/transport_connect_probe"
source "$TARVIK_SOURCE_DIR/tests/lib/test-run.sh"
source "$TARVIK_SOURCE_DIR/tests/lib/test-ca.sh"
start_test_run tls
cd "$work"
make_test_ca test-ca
make_test_ca stranger-ca
make_test_certificate good test-ca "DNS:localhost,IP:127.0.0.1"
make_test_certificate wrong-host test-ca "DNS:other.example"
make_test_certificate expired test-ca "DNS:localhost" -1
make_test_certificate unknown-ca stranger-ca "DNS:localhost"
echo '<html>index</html>' > index.html

# Starts s_server with the given certificate and options; sets $port.
start_server() {  # cert options...
    local cert=$1
    shift
    : > server.log
    openssl s_server -accept 0 -cert "$cert.pem" -key "$cert.key" -WWW "$@" > server.log 2>&1 &
    server_pid=$!
    stop_with_run "$server_pid"
    for _ in $(seq 1 200); do
        port=$(sed -n 's/^ACCEPT .*:\([0-9]*\)$/\1/p' server.log)
        if [[ -n "$port" ]]; then return 0; fi
        sleep 0.05
    done
    echo "s_server did not start: $(cat server.log)" >&2
    return 1
}
stop_server() {
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
}

failures=0
# expect: "tls-ok" (TLS done, s_server then answers the upgrade with plain HTTP) or "tls-fails".
check() {  # label expect cert host options...
    local label=$1 expect=$2 cert=$3 host=$4
    shift 4
    start_server "$cert" "$@"
    local output
    output=$("$probe" "wss://$host:$port/index.html" test-ca.pem || true)
    stop_server
    local got=tls-fails
    if [[ "$output" == "connect: HTTP error: "* ]]; then got=tls-ok; fi
    if [[ "$got" == "$expect" ]]; then
        echo "ok   $label: $output"
    else
        echo "FAIL $label: expected $expect, got: $output"
        failures=$((failures + 1))
    fi
}

check "good certificate from the test CA" tls-ok good localhost
check "good certificate, TLS 1.2 with ECDHE-RSA" tls-ok good localhost -tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256
check "good certificate by IP address" tls-ok good 127.0.0.1
check "TLS 1.1 only" tls-fails good localhost -tls1_1 -cipher 'DEFAULT:@SECLEVEL=0'
check "non-ECDHE suite only" tls-fails good localhost -tls1_2 -cipher AES128-GCM-SHA256
check "unsupported group only" tls-fails good localhost -groups P-521
check "wrong host" tls-fails wrong-host localhost
check "expired certificate" tls-fails expired localhost
check "unknown CA" tls-fails unknown-ca localhost
# s_server cannot answer a WebSocket upgrade; the session stand-in can, over TLS with the good certificate.
: > server.log
(cd "$TARVIK_SOURCE_DIR/devserver" && exec node --import tsx src/session/standalone.ts --record-dir "$work/streams" \
    --tls-cert "$work/good.pem" --tls-key "$work/good.key") > server.log 2>&1 &
server_pid=$!
stop_with_run "$server_pid"
port=""
for _ in $(seq 1 200); do
    port=$(sed -n 's/^listening \([0-9]*\)$/\1/p' server.log)
    if [[ -n "$port" ]]; then break; fi
    sleep 0.05
done
output=$("$probe" "wss://localhost:$port/v1/session?session=tls" test-ca.pem || true)
stop_server
if [[ "$output" == "connected" ]]; then
    echo "ok   wss upgrade with the test CA: $output"
else
    echo "FAIL wss upgrade with the test CA: $output $(cat server.log)"
    failures=$((failures + 1))
fi
exit $((failures > 0))
