#!/usr/bin/env bash
# Makes the certificates of a test set-up in DIR: the test processing centre
# (qor_test_centre --certs DIR) and one PKCS#12 file for each terminal named.
# For tests and trials only: a site's real terminals get their PKCS#12 files
# and passwords from the centre's operator.
#
#   bash scripts/make-test-certs.sh DIR TERMINAL...
#
#   ca.pem              the test CA's certificate
#   ca.key              its key, kept so that terminals can be added later
#   server.pem          the centre's key and certificate (localhost, 127.0.0.1)
#   TERMINAL.p12        the terminal's key and certificate, with ca.pem
#   TERMINAL.p12.pass   its password, random, without a line end
#
# Every key and password file is 0600, DIR 0700 when it makes it. Run again
# on the same DIR, it keeps the CA and the centre's files and adds the
# terminals that have no PKCS#12 file there yet; those that have one keep it.
set -euo pipefail
usage="usage: make-test-certs.sh DIR TERMINAL..."
dir=${1:?$usage}
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
for terminal in "$@"; do
  [[ $terminal =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] || { echo "make-test-certs.sh: bad terminal name: $terminal" >&2; exit 2; }
done
umask 077
mkdir -p "$dir"
cd "$dir"
# Each file is made in a directory of its own below DIR and renamed into
# place when whole, so that a name never stands for half a file.
tmp=$(mktemp -d .make-test-certs.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# Thirty years: the tests run the kit with its clock past 2038 (in 2040).
days=10950
serial() { echo "0x$(openssl rand -hex 16)"; }
# Signs the key $1.key's request for subject $2 with the test CA, with the
# extensions $3; the certificate in $tmp/$1.crt.
sign() {
  openssl req -new -key "$tmp/$1.key" -subj "$2" -out "$tmp/$1.csr"
  printf '%s\n' "$3" >"$tmp/$1.ext"
  openssl x509 -req -in "$tmp/$1.csr" -CA ca.pem -CAkey ca.key -set_serial "$(serial)" -days $days \
    -extfile "$tmp/$1.ext" -out "$tmp/$1.crt" 2>/dev/null
}
newkey() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$tmp/$1.key" 2>/dev/null; }

if [ ! -e ca.key ] || [ ! -e ca.pem ]; then
  openssl req -x509 -newkey rsa:2048 -noenc -days $days -subj "/CN=Test processing centre CA" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$tmp/ca.key" -out "$tmp/ca.pem" 2>/dev/null
  mv "$tmp/ca.key" ca.key
  mv "$tmp/ca.pem" ca.pem
  rm -f server.pem
fi
if [ ! -e server.pem ]; then
  newkey server
  sign server "/CN=localhost" "subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth"
  cat "$tmp/server.key" "$tmp/server.crt" >"$tmp/server.pem"
  mv "$tmp/server.pem" server.pem
fi
for terminal in "$@"; do
  [ -e "$terminal.p12" ] && continue
  newkey "$terminal"
  sign "$terminal" "/CN=Test cash register $terminal" "extendedKeyUsage=clientAuth"
  openssl rand -hex 16 | tr -d '\n' >"$tmp/$terminal.p12.pass"
  openssl pkcs12 -export -inkey "$tmp/$terminal.key" -in "$tmp/$terminal.crt" -certfile ca.pem \
    -name "Test cash register $terminal" -passout "file:$tmp/$terminal.p12.pass" -out "$tmp/$terminal.p12"
  mv "$tmp/$terminal.p12.pass" "$terminal.p12.pass"
  mv "$tmp/$terminal.p12" "$terminal.p12"
  echo "$PWD/$terminal.p12 (password in $PWD/$terminal.p12.pass)"
done
