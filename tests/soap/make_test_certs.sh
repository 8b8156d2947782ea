#!/usr/bin/env bash
# Makes the test certificates of the SOAP tests in the given directory:
#   ca.pem                   the test CA
#   server.pem               the centre's key and certificate (localhost, 127.0.0.1)
#   client.pem               a client's key and certificate from the test CA
#   client.p12               the same as PKCS#12, password in client.p12.pass
#   other_client.pem         a client's key and certificate from another CA
#   other_ca.pem             that other CA
#   other_host_server.pem    a key and certificate from the test CA for another host name
#   chain.p12                client key and certificate with a two-certificate chain
#   nochain.p12              client key and certificate without chain
#   ec.p12                   an EC client key and certificate
#   legacy.p12               as client.p12, encrypted with RC2/3DES (older tools)
#   encrypted_key.pem        client.pem with its key encrypted (pass phrase in client.p12.pass)
#   (every .p12 file opens with the password in client.p12.pass)
set -euo pipefail
secrets="$(cd "$(dirname "$0")/../support" && pwd)/TestSecrets.def"
# The set is made in a directory beside the output and renamed into place
# whole, so that a reader never sees a half-made or mixed set.
out=${1:?usage: make_test_certs.sh OUTPUT_DIRECTORY}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
tmp=$(mktemp -d)
made=$(mktemp -d "$out.new.XXXXXX")
trap 'rm -rf "$tmp" "$made"' EXIT
cd "$made"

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
leaf other_host "/CN=elsewhere.example" ca \
  "subjectAltName=DNS:elsewhere.example
extendedKeyUsage=serverAuth"
# An intermediate CA below the test CA, for a chain of two.
openssl req -newkey rsa:2048 -nodes -subj "/CN=Test intermediate CA" -keyout "$tmp/inter.key" \
  -out "$tmp/inter.csr" 2>/dev/null
printf 'basicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign,cRLSign\n' > "$tmp/inter.ext"
openssl x509 -req -in "$tmp/inter.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days $days -extfile "$tmp/inter.ext" -out "$tmp/inter.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=EC cash register" \
  -keyout "$tmp/ec.key" -out "$tmp/ec.csr" 2>/dev/null
openssl x509 -req -in "$tmp/ec.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days $days -out "$tmp/ec.crt" 2>/dev/null

# The PKCS#12 password of tests/support/TestSecrets.def (kPkcs12Password).
password=$(sed -n 's/^QOR_TEST_SECRET(kPkcs12Password, "\(.*\)")$/\1/p' "$secrets")
[ -n "$password" ]
openssl pkcs12 -export -inkey "$tmp/client.key" -in "$tmp/client.crt" -certfile "$tmp/ca.pem" \
  -name "Test cash register" -passout "pass:$password" -out "$tmp/client.p12"

p12() {  # output key certificate [extra options...]
  local out=$1 key=$2 crt=$3
  shift 3
  openssl pkcs12 -export -inkey "$key" -in "$crt" -name "Test cash register" -passout "pass:$password" \
    -out "$tmp/$out" "$@"
}
cat "$tmp/inter.pem" "$tmp/ca.pem" > "$tmp/chain.pem"
p12 chain.p12 "$tmp/client.key" "$tmp/client.crt" -certfile "$tmp/chain.pem"
p12 nochain.p12 "$tmp/client.key" "$tmp/client.crt"
p12 ec.p12 "$tmp/ec.key" "$tmp/ec.crt" -certfile "$tmp/ca.pem"
p12 legacy.p12 "$tmp/client.key" "$tmp/client.crt" -certfile "$tmp/ca.pem" -legacy
openssl pkey -in "$tmp/client.key" -aes256 -passout "pass:$password" -out "$tmp/encrypted.key"
cat "$tmp/encrypted.key" "$tmp/client.crt" > "$tmp/encrypted_key.pem"

mv "$tmp/ca.pem" ca.pem
mv "$tmp/other_ca.pem" other_ca.pem
mv "$tmp/server.bundle" server.pem
mv "$tmp/client.bundle" client.pem
mv "$tmp/other_client.bundle" other_client.pem
mv "$tmp/client.p12" client.p12
mv "$tmp/other_host.bundle" other_host_server.pem
mv "$tmp/chain.p12" "$tmp/nochain.p12" "$tmp/ec.p12" "$tmp/legacy.p12" "$tmp/encrypted_key.pem" .
printf '%s' "$password" > client.p12.pass
openssl pkcs12 -in client.p12 -passin "file:client.p12.pass" -noout  # readable with its password
chmod 755 "$made"

cd /
if [ -e "$out" ]; then
  mv -T "$out" "$made.old"
fi
mv -T "$made" "$out"
rm -rf "$made.old"
