# Sourced by the tests that serve TLS: a throw-away certificate authority and the certificates it signs, made with
# openssl in the current folder.
#   make_test_ca NAME                  NAME.pem and NAME.key: a self-signed CA named NAME
#   make_test_certificate NAME CA SAN [DAYS]
#                                      NAME.pem and NAME.key signed by CA for the subjectAltName SAN
#                                      ("DNS:localhost,IP:127.0.0.1"), valid DAYS days (default 2; -1: expired)
make_test_ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" -keyout "$1.key" -out "$1.pem" 2>/dev/null
}

make_test_certificate() {
  local name=$1 ca=$2 san=$3 days=${4:-2}
  openssl req -new -newkey rsa:2048 -nodes -subj "/CN=$name" -keyout "$name.key" -out "$name.csr" 2>/dev/null
  printf 'subjectAltName=%s\n' "$san" >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial -days "$days" \
    -extfile "$name.ext" -out "$name.pem" 2>/dev/null
}
