#!/usr/bin/env bash
# Runs each case of a test program's FILTER alone, once with the local
# midnight one second after it starts and once three seconds after (a time
# zone made for the run), so that the day ends while its hosts write: a case
# that fixes "today" before a host writes fails here. Each run passes only
# on its own report; a skipped case makes the whole test skip (77). With
# --list it prints the cases, one a line, and runs none: CTest makes each
# a test of its own, its FILTER that case's name (across_midnight.cmake).
#   across_midnight.sh [--list] PROGRAM FILTER
set -u
list=
if [ "${1-}" = --list ]; then
  list=1
  shift
fi
program=$1
filter=$2

# "Suite.Case" per line, parameterised ones as "Prefix/Suite.Case/Name".
cases=$("$program" --gtest_list_tests --gtest_filter="$filter" | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
if [ -z "$cases" ]; then
  echo "across_midnight: no case matches $filter"
  exit 1
fi
if [ -n "$list" ]; then
  echo "$cases"
  exit 0
fi

# A POSIX time zone whose midnight falls `delay` seconds after it returns:
# its offset is in whole seconds, so it returns at the next whole second.
zone_with_midnight_in() {
  local now nanos offset
  read -r now nanos < <(date '+%s %N')
  sleep "$(awk -v nanos="$nanos" 'BEGIN { printf "%.9f", 1 - nanos / 1e9 }')"
  offset=$((86400 - (now + 1 + $1) % 86400))
  printf 'MID-%d:%02d:%02d' $((offset / 3600)) $((offset % 3600 / 60)) $((offset % 60))
}

failed=0
skipped=0
for case in $cases; do
  for delay in 1 3; do
    zone=$(zone_with_midnight_in "$delay")
    output=$(TZ=$zone timeout --kill-after=10 180 "$program" --gtest_filter="$case" 2>&1)
    status=$?
    if grep -q '^\[  SKIPPED \] 1 test' <<<"$output"; then
      echo "across_midnight: $case skipped (midnight ${delay} s in)"
      skipped=1
    elif [ $status -eq 0 ] && grep -q '^\[  PASSED  \] 1 test\.' <<<"$output"; then
      echo "across_midnight: $case passed (midnight ${delay} s in, TZ=$zone)"
    else
      echo "$output"
      echo "across_midnight: $case failed (midnight ${delay} s in, TZ=$zone, status $status)"
      failed=1
    fi
  done
done
[ $failed -eq 0 ] || exit 1
[ $skipped -eq 0 ] || exit 77
