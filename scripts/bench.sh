#!/usr/bin/env bash
# Builds the kit in Release with its benchmarks, runs them and prints one
# table: each row a kit figure against its floor measured in the same run,
# both the median of several runs with their spread (min-max), and their
# ratio. Nothing here asserts a time.
#
#   bash scripts/bench.sh                  full run in build-bench
#   bash scripts/bench.sh --quick [DIR]    tiny counts, one run; builds only
#                                          the benchmarks, in DIR when given
#                                          (a tree configured with
#                                          QOR_BUILD_BENCH=ON), else build-bench
#   bash scripts/bench.sh --instructions [DIR]
#                                          instructions per operation of the
#                                          online call and the host road, kit
#                                          and floor, counted under callgrind
#                                          (valgrind): figures that do not
#                                          swing with the machine. Both sides
#                                          include the in-process test
#                                          centre's side of each call.
set -euo pipefail
# Physical: the kit walks the settings and data directories without
# following a link, and they lie below this one.
cd -P "$(dirname "$0")/.."
source scripts/compile-cache.sh

quick=""
if [[ "${1:-}" == "--quick" || "${1:-}" == "--instructions" ]]; then
  quick="$1"
  shift
fi
build="${1:-build-bench}"

if [[ "$build" == "build-bench" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_BENCH=ON -DQOR_WERROR=ON "${compile_cache[@]}" \
    -DQOR_SYSCONFDIR="$PWD/$build/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$build/root/var" >/dev/null
fi
cmake --build "$build" --target qor_bench -j "$(nproc)"
# The online figures talk TLS to the test centre with the tests'
# certificates, which the build made with the test centre.

if [[ "$quick" == "--instructions" ]]; then
  command -v valgrind >/dev/null || { echo "bench: --instructions needs valgrind" >&2; exit 1; }
  dumps=$(mktemp -d)
  trap 'rm -rf "$dumps"' EXIT
  # Each counted block dumps callgrind's totals with its label
  # (road|side|operations): what ran before it is not counted. A dump's
  # "totals" is the sum of what its functions ran in the block; its
  # "summary" may also hold what another thread ran before the block (the
  # script interpreter's start), so the figure would swing with the
  # moment that thread began.
  for program in bench_online bench_store; do
    if ! valgrind --tool=callgrind --callgrind-out-file="$dumps/$program.%p" \
      "$build/bench/$program" --instructions >"$dumps/$program.out" 2>"$dumps/$program.err"; then
      cat "$dumps/$program.err" >&2
      echo "bench: $program failed under callgrind" >&2
      exit 1
    fi
  done
  echo
  # The roads in the order they were counted: ls -v puts dump .10 after .9.
  awk '
    FNR == 1 { label = "" }
    /^desc: Trigger: Client Request: / { label = substr($0, length("desc: Trigger: Client Request: ") + 1) }
    /^totals: / && label != "" {
      n = split(label, part, "|")
      if (n == 3) { per[part[1], part[2]] = $2 / part[3]; if (!(part[1] in seen)) { seen[part[1]] = 1; order[++roads] = part[1] } }
      label = ""
    }
    END {
      printf "%-70s %14s %14s %s\n", "instructions per operation", "kit", "floor", "ratio"
      for (i = 1; i <= roads; ++i) {
        r = order[i]
        ratio = per[r, "floor"] > 0 ? sprintf("%.2f", per[r, "kit"] / per[r, "floor"]) : "-"
        printf "%-70s %14.0f %14.0f %s\n", r, per[r, "kit"], per[r, "floor"], ratio
      }
    }
  ' $(ls -v "$dumps"/*.[0-9]*)
  exit 0
fi

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
for program in bench_store bench_startup bench_online bench_log_walk; do
  out=$(mktemp)
  if ! "$build/bench/$program" $quick >"$out"; then
    rm -f "$out"
    echo "bench: $program failed" >&2
    exit 1
  fi
  # Notes (query plans, sizes) once, above the table; rows into the table.
  awk -F'\t' '$1 == "note"' "$out" | cut -f2-
  grep -E '^(row|skip)' "$out" >>"$rows" || true
  rm -f "$out"
done

echo
awk -F'\t' '
  function number(x) { return x >= 1000 ? sprintf("%.0f", x) : sprintf("%.4g", x) }
  function figure(m, lo, hi) { return number(m) " (" number(lo) "-" number(hi) ")" }
  BEGIN { printf "%-84s %-6s %-26s %-26s %-7s %s\n", "figure", "unit", "kit median (spread)", "floor median (spread)", "ratio", "floor" }
  $1 == "row" {
    ratio = $8 > 0 ? sprintf("%.2f", $4 / $8) : "-"
    printf "%-84s %-6s %-26s %-26s %-7s %s\n", $2, $3, figure($4, $5, $6), figure($8, $9, $10), ratio, $7
  }
  $1 == "skip" { printf "%-84s %-6s %-26s %-26s %-7s %s\n", $2, "-", "not measured", "-", "-", $3 }
' "$rows"
