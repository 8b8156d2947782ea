#!/usr/bin/env bash
# The kit's C and C++ format, as .clang-format at the top of the tree says.
#
#   scripts/format.sh            formats every tracked source in place
#   scripts/format.sh --check [REV]
#                                fails, showing the difference, when a line
#                                changed since REV (default: the last
#                                commit's parent) is not formatted
#
# The check looks only at changed lines, so that a change never has to
# reformat the code around it, and only once the tree at REV is formatted
# (until the whole tree has been formatted once, a change cannot be held to
# it). A clone without REV (a shallow one holds no parent) has nothing to
# compare with: the check says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."

# One version: another one formats some constructs differently.
clang_format=clang-format-14
git_clang_format=git-clang-format-14

# The gSOAP service definition is soapcpp2's input, not compiled C++.
source_patterns=('*.c' '*.cpp' '*.h' ':!:morvane/soap/loyalty_service.h')
sources() {
  git ls-files -- "${source_patterns[@]}"
}

# Whether every source of commit $1 is formatted by that commit's own
# .clang-format.
formatted_at() {
  git cat-file -e "$1:.clang-format" 2>/dev/null || return 1
  local tree result=0
  tree=$(mktemp -d)
  git ls-tree -r --name-only "$1" | grep -E '\.(c|cpp|h)$' | grep -vx 'morvane/soap/loyalty_service.h' >"$tree.list"
  git archive "$1" -- .clang-format $(cat "$tree.list") | tar -x -C "$tree"
  (cd "$tree" && xargs -r -n 50 -P 4 "$clang_format" --dry-run --Werror --style=file <"$tree.list" 2>/dev/null) ||
    result=1
  rm -rf "$tree" "$tree.list"
  return $result
}

if [ "${1:-}" != "--check" ]; then
  sources | xargs -r -n 50 "$clang_format" -i --style=file
  exit 0
fi

base=${2:-HEAD~1}
if ! git rev-parse --verify -q "$base^{commit}" >/dev/null; then
  echo "format check: no $base in this clone; nothing to compare with"
  exit 0
fi
if ! formatted_at "$base"; then
  echo "format check: the tree at $base is not formatted yet (scripts/format.sh formats it once); not checked"
  exit 0
fi
mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- "${source_patterns[@]}")
if [ ${#changed[@]} -eq 0 ]; then
  echo "format check: no C or C++ source changed since $base"
  exit 0
fi
difference=$("$git_clang_format" --binary "$(command -v "$clang_format")" --style=file --diff "$base" -- "${changed[@]}" || true)
case "$difference" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "format check: ${#changed[@]} changed files formatted"
    ;;
  *)
    echo "$difference"
    echo "format check: lines changed since $base are not formatted; run" \
      "'$git_clang_format --style=file $base' (or scripts/format.sh)" >&2
    exit 1
    ;;
esac
