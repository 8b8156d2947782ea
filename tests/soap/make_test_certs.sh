#!/usr/bin/env bash
# Makes the test certificates of the SOAP tests in the given directory:
#   ca.pem                   the test CA
#   server.pem               the centre's key and certificate (localhost, 127.0.0.1)
#   client.pem               a client's key and certificate from the test CA
#   client.p12               the same as PKCS#12, password in client.p12.pass
#   other_client.pem         a client's key and certificate from another CA
#   other_ca.pem             that other CA
set -euo pipefail
out=${1:?usage: make_test_certs.sh OUTPUT_DIRECTORY}
mkdir -p "$out"
cd "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

days=3650
ca() {  # name subject
  openssl req -x509 -newkey rsa:2048 -nodes -days $days -subj "$2" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$tmp/$1.key" -out "$tmp/$1.pem" 2>/dev/null
}
leaf() {  # name subject issuer extensions
  openssl req -newkey rsa:2048 -nodes -subj "$2" -keyout "$tmp/$1.key" -out "$tmp/$1.csr" 2>/dev/null
  printf '%s\n' "$4" > "$tmp/$1.ext"
  openssl x509 -req -in "$tmp/$1.csr" -CA "$tmp/$3.pem" -CAkey "$tmp/$3.key" -CAcreateserial \
    -days $days -extfile "$tmp/$1.ext" -out "$tmp/$1.crt" 2>/dev/null
  cat "$tmp/$1.key" "$tmp/$1.crt" > "$tmp/$1.bundle"
}

ca ca "/CN=Test processing centre CA"
ca other_ca "/CN=Another CA"
leaf server "/CN=localhost" ca \
  "subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth"
leaf client "/CN=Test cash register" ca "extendedKeyUsage=clientAuth"
leaf other_client "/CN=Stranger" other_ca "extendedKeyUsage=clientAuth"

password=test-p12-password
openssl pkcs12 -export -inkey "$tmp/client.key" -in "$tmp/client.crt" -certfile "$tmp/ca.pem" \
  -name "Test cash register" -passout "pass:$password" -out "$tmp/client.p12"

mv "$tmp/ca.pem" ca.pem
mv "$tmp/other_ca.pem" other_ca.pem
mv "$tmp/server.bundle" server.pem
mv "$tmp/client.bundle" client.pem
mv "$tmp/other_client.bundle" other_client.pem
mv "$tmp/client.p12" client.p12
printf '%s' "$password" > client.p12.pass
openssl pkcs12 -in client.p12 -passin "file:client.p12.pass" -noout  # readable with its password
