#!/usr/bin/env bash
# Writes the SOAP reply target's seeds into corpus/soap_reply: the generator's
# sample answer of each operation, as an HTTP 200 reply behind the byte that
# chooses the operation, and a server fault. Run by hand when the service's
# schema changes; the order is soap_reply_fuzz.cpp's kOperations.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/corpus/soap_reply"
operations=(activate linkCard replaceCard getInfo getInfo2 authPoints authGift reverse batchLoad
            refund echo getAuthToken directPoints setCardholder getInfoDeals authDeals issueDeal)
samples="$(mktemp -d)"
trap 'rm -rf "$samples"' EXIT
soapcpp2 -C -i -L -w -d "$samples" "$here/../../morvane/soap/loyalty_service.h" >/dev/null 2>&1

# seed <file> <operation index> <status line> <body file>
seed() {
  { printf "\\x$(printf %02x "$2")"
    printf 'HTTP/1.1 %s\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n' "$3" "$(wc -c <"$4")"
    cat "$4"; } >"$out/$1"
}
mkdir -p "$out"
for i in "${!operations[@]}"; do
  op=${operations[$i]}
  seed "sample-$op" "$i" "200 OK" "$samples/DORVOLoyaltyPCPoints_USCORESoapBinding.$op.res.xml"
done
cat >"$samples/fault.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Сбой</faultstring><detail><reason>17</reason></detail></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>
XML
seed fault-authPoints 5 "500 Internal Server Error" "$samples/fault.xml"
