#!/usr/bin/env bash
# scripts/scan-secrets.sh finds a test card number wherever the kit may leave
# one beside its logs, and the text of a password file it is given; it passes
# a tree without either.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
card=$(sed -n 's/^QOR_TEST_CARD(kCardNumber, "\(.*\)")$/\1/p' "$src/tests/support/TestSecrets.def")
[ -n "$card" ] || { echo "no test card"; exit 1; }

# One tree per case: where the card lies in it.
python3 - "$work" "$card" <<'PY'
import os, sys, zipfile, zlib
work, card = sys.argv[1], sys.argv[2]
line = ("SOAP(Send) <pan>%s</pan>\n" % card).encode()
filler = os.urandom(4096)  # keeps a deflated member from being cut before the card

def tree(case, path):
    full = os.path.join(work, case, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full

def archive(path, members, cut=False, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in members:
            z.writestr(name, data)
    if cut:
        # What a killed archiver leaves: no central directory, the last
        # member's data short of its end.
        data = open(path, "rb").read()
        end = data.rfind(b"PK\x01\x02")
        open(path, "wb").write(data[:end - 8])

open(tree("clean", "log/host.log"), "wb").write(b"nothing secret\n")
archive(tree("clean", "log/240101.zip"), [("host.log", b"nothing secret\n")])
archive(tree("clean", "log/240102.zip.77-0.tmp"), [("host.log", b"nothing secret\n" + filler)], cut=True)

open(tree("rolled", "log/host.log.3"), "wb").write(line)
open(tree("other-file", "var/qor/1/log/state"), "wb").write(line)
archive(tree("archive", "log/240101.zip"), [("a.log", b"clean\n"), ("host.log", line)])
archive(tree("half-written", "logs/240101.zip.123-0.tmp"), [("a.log", b"clean\n"), ("host.log", line + filler)],
        cut=True)
# The last of many names, as a test of a name bound leaves them.
for i in range(2000):
    open(tree("among-many", "log/full/%04d" % i), "wb").write(line if i == 1999 else b"")
archive(tree("half-written-stored", "any/240101.zip.123-1.tmp"), [("host.log", line + filler)], cut=True,
        method=zipfile.ZIP_STORED)
PY

failures=0
if ! out=$(bash "$src/scripts/scan-secrets.sh" "$work/clean" 2>&1); then
  echo "clean tree refused: $out"; failures=1
fi
for case in rolled other-file archive half-written half-written-stored among-many; do
  if out=$(bash "$src/scripts/scan-secrets.sh" "$work/$case" 2>&1) || ! grep -q "SECRET FOUND.*$card" <<<"$out"; then
    echo "$case: card not found: $out"; failures=1
  fi
done
printf 'p12-pass-%s' "$RANDOM" >"$work/client.p12.pass"
mkdir -p "$work/password/log"
{ echo "KeyPassword = $(cat "$work/client.p12.pass")"; } >"$work/password/log/host.log"
if ! out=$(bash "$src/scripts/scan-secrets.sh" "$work/password" 2>&1); then
  echo "password tree refused without its file: $out"; failures=1
fi
if out=$(bash "$src/scripts/scan-secrets.sh" --secret-file "$work/client.p12.pass" "$work/password" 2>&1) ||
  ! grep -q "SECRET FOUND.*$(cat "$work/client.p12.pass")" <<<"$out"; then
  echo "password from --secret-file not found: $out"; failures=1
fi
exit $failures
