#!/usr/bin/env bash
# Builds the TLS trace decoder's fuzz target with clang and runs it for a
# bounded time (seconds, default 60) from the committed seed corpus; fails
# when it finds a crash. A crash input is left as build-fuzz/crash-*: add it
# to tests/ssltap/corpus with the fix, so the replay test keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

build=build-fuzz
cmake -S tests/ssltap/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"

# New inputs go to a scratch corpus; the committed seeds stay as they are.
rm -rf "$build/corpus"
mkdir -p "$build/corpus"
"$build/ssltap_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/crash-" "$build/corpus" tests/ssltap/corpus
