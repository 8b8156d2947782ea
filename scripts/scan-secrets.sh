#!/usr/bin/env bash
# Looks for the tests' secrets and card data (tests/support/TestSecrets.def)
# in everything the kit writes beside its logs, under the given directories:
# every log file ("*.log*"), archive ("*.zip") and half-written archive
# ("*.zip.<pid>-<n>.tmp") wherever it lies, and every other file in a folder
# named "log" or "logs". A zip file is read as it is and member by member,
# finished or cut short (scripts/zip-members.py). Prints each find and fails
# when there is one.
#
#   bash scripts/scan-secrets.sh [--secret-file FILE]... DIRECTORY...
#
# --secret-file FILE: the text of FILE is a secret too (a password file that
# scripts/make-test-certs.sh wrote).
set -euo pipefail
values=()
while [ "${1:-}" = --secret-file ]; do
  values+=("$(cat "${2:?--secret-file needs a file}")")
  shift 2
done
dirs=()
for dir in "$@"; do dirs+=("$(cd "$dir" 2>/dev/null && pwd || echo "$dir")"); done
cd "$(dirname "$0")/.."

while IFS= read -r value; do values+=("$value"); done < <(
  sed -n 's/^QOR_TEST_\(SECRET\|CARD\)([A-Za-z0-9]*, "\(.*\)")$/\2/p' tests/support/TestSecrets.def)
[ ${#values[@]} -gt 0 ] || { echo "scan-secrets: no values in TestSecrets.def" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
patterns="$work/patterns"
printf '%s\n' "${values[@]}" >"$patterns"

found=0
scanned=0
report() {  # report <where> <text stream on stdin>
  local hits
  hits=$(grep -aoF -f "$patterns" | sort -u || true)
  if [ -n "$hits" ]; then
    found=1
    while IFS= read -r hit; do echo "SECRET FOUND in $1: $hit"; done <<<"$hits"
  fi
}
is_zip() { [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = "504b0304" ]; }
for dir in "${dirs[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' file; do
    scanned=$((scanned + 1))
    report "$file" <"$file"
    if is_zip "$file"; then
      members="$work/members"
      rm -rf "$members" && mkdir "$members"
      while read -r index member; do
        report "$file:$member" <"$members/$index"
      done < <(python3 scripts/zip-members.py "$file" "$members")
    fi
  done < <(find "$dir" -type f \( -name '*.log*' -o -name '*.zip' -o -name '*.zip.*.tmp' \
             -o -path '*/log/*' -o -path '*/logs/*' \) -print0)
done
echo "scan-secrets: $scanned files scanned"
exit $found
