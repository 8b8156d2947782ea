#!/usr/bin/env bash
# Makes the SOAP tests' certificates in the given directory: the test
# set-up of scripts/make-test-certs.sh for the terminal "client" (ca.pem,
# ca.key, server.pem, client.p12 and its password in client.p12.pass), and
# beside it the odd cases the tests need, signed with the CA's kept key:
#   client.pem               client.p12's key and certificate, unencrypted
#   other_client.pem         a client's key and certificate from another CA
#   other_ca.pem             that other CA
#   other_host_server.pem    a key and certificate from the test CA for another host name
#   chain.p12                client key and certificate with a two-certificate chain
#   nochain.p12              client key and certificate without chain
#   ec.p12                   an EC client key and certificate
#   legacy.p12               as client.p12, encrypted with RC2/3DES (older tools)
#   encrypted_key.pem        client.pem with its key encrypted
# Every .p12 file and encrypted_key.pem open with the password in
# client.p12.pass; every key and password file is 0600.
set -euo pipefail
setup="$(cd "$(dirname "$0")/../.." && pwd)/scripts/make-test-certs.sh"
# The set is made in a directory beside the output and renamed into place
# whole, so that a reader never sees a half-made or mixed set.
out=${1:?usage: make_test_case_certs.sh OUTPUT_DIRECTORY}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
umask 077
tmp=$(mktemp -d)
made=$(mktemp -d "$out.new.XXXXXX")
trap 'rm -rf "$tmp" "$made"' EXIT
bash "$setup" "$made" client >/dev/null
cd "$made"
pass=file:client.p12.pass

# Thirty years: the tests run the kit with its clock past 2038 (in 2040).
days=10950
ca() {  # name subject
  openssl req -x509 -newkey rsa:2048 -noenc -days $days -subj "$2" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$tmp/$1.key" -out "$tmp/$1.pem" 2>/dev/null
}
leaf() {  # name subject issuer-certificate issuer-key extensions
  openssl req -newkey rsa:2048 -noenc -subj "$2" -keyout "$tmp/$1.key" -out "$tmp/$1.csr" 2>/dev/null
  printf '%s\n' "$5" >"$tmp/$1.ext"
  openssl x509 -req -in "$tmp/$1.csr" -CA "$3" -CAkey "$4" -set_serial "0x$(openssl rand -hex 16)" \
    -days $days -extfile "$tmp/$1.ext" -out "$tmp/$1.crt" 2>/dev/null
  cat "$tmp/$1.key" "$tmp/$1.crt" >"$tmp/$1.bundle"
}

ca other_ca "/CN=Another CA"
leaf other_client "/CN=Stranger" "$tmp/other_ca.pem" "$tmp/other_ca.key" "extendedKeyUsage=clientAuth"
leaf other_host "/CN=elsewhere.example" ca.pem ca.key "subjectAltName=DNS:elsewhere.example
extendedKeyUsage=serverAuth"
# An intermediate CA below the test CA, for a chain of two.
leaf inter "/CN=Test intermediate CA" ca.pem ca.key "basicConstraints=critical,CA:true
keyUsage=critical,keyCertSign,cRLSign"
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -subj "/CN=EC cash register" \
  -keyout "$tmp/ec.key" -out "$tmp/ec.csr" 2>/dev/null
openssl x509 -req -in "$tmp/ec.csr" -CA ca.pem -CAkey ca.key -set_serial "0x$(openssl rand -hex 16)" \
  -days $days -out "$tmp/ec.crt" 2>/dev/null

# client.p12's own key and certificate.
openssl pkcs12 -in client.p12 -passin "$pass" -nocerts -noenc | openssl pkey -out "$tmp/client.key"
openssl pkcs12 -in client.p12 -passin "$pass" -clcerts -nokeys | openssl x509 -out "$tmp/client.crt"
cat "$tmp/client.key" "$tmp/client.crt" >client.pem

p12() {  # output key certificate [extra options...]
  local file=$1 key=$2 crt=$3
  shift 3
  openssl pkcs12 -export -inkey "$key" -in "$crt" -name "Test cash register" -passout "$pass" -out "$file" "$@"
}
cat "$tmp/inter.crt" ca.pem >"$tmp/chain.pem"
p12 chain.p12 "$tmp/client.key" "$tmp/client.crt" -certfile "$tmp/chain.pem"
p12 nochain.p12 "$tmp/client.key" "$tmp/client.crt"
p12 ec.p12 "$tmp/ec.key" "$tmp/ec.crt" -certfile ca.pem
p12 legacy.p12 "$tmp/client.key" "$tmp/client.crt" -certfile ca.pem -legacy
openssl pkey -in "$tmp/client.key" -aes256 -passout "$pass" -out "$tmp/encrypted.key"
cat "$tmp/encrypted.key" "$tmp/client.crt" >encrypted_key.pem
cp "$tmp/other_ca.pem" other_ca.pem
cp "$tmp/other_client.bundle" other_client.pem
cp "$tmp/other_host.bundle" other_host_server.pem
chmod 755 "$made"

cd /
if [ -e "$out" ]; then
  mv -T "$out" "$made.old"
fi
mv -T "$made" "$out"
rm -rf "$made.old"
