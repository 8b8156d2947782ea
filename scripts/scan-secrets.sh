#!/usr/bin/env bash
# Looks for the tests' secrets and card data (tests/support/TestSecrets.def)
# in every log file ("*.log*") and archive ("*.zip", read inside) under the
# given directories. Prints each find and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

values=()
while IFS= read -r value; do values+=("$value"); done < <(
  sed -n 's/^QOR_TEST_\(SECRET\|CARD\)([A-Za-z0-9]*, "\(.*\)")$/\2/p' tests/support/TestSecrets.def)
[ ${#values[@]} -gt 0 ] || { echo "scan-secrets: no values in TestSecrets.def" >&2; exit 2; }
patterns=$(mktemp)
trap 'rm -f "$patterns"' EXIT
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
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' file; do
    scanned=$((scanned + 1))
    case "$file" in
      *.zip)
        while IFS= read -r member; do
          report "$file:$member" < <(unzip -p "$file" "$member")
        done < <(zipinfo -1 "$file" 2>/dev/null || true) ;;
      *) report "$file" <"$file" ;;
    esac
  done < <(find "$dir" -type f \( -name '*.log*' -o -name '*.zip' \) -print0)
done
echo "scan-secrets: $scanned log files and archives scanned"
exit $found
