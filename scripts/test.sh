#!/usr/bin/env bash
# Installs what is needed, checks the format of the last commit's lines,
# builds the kit with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, runs the thread tests again
# under ThreadSanitizer and a bounded fuzz run; fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The lines the last commit changed keep the kit's format.
bash scripts/format.sh --check

build=build-test
# Tests read and write settings and data only under the build tree.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=ON -DQOR_KILL_POINTS=ON -DQOR_BUILD_BENCH=ON \
  -DQOR_SYSCONFDIR="$PWD/$build/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$build/root/var"
cmake --build "$build" -j "$(nproc)"
# What the tests log is kept under the test root for the secrets scan.
rm -rf "$build/root/logs"
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 300

# The benchmarks' smoke run: tiny counts, so that they keep building and running.
bash scripts/bench.sh --quick "$build"

# The tests labelled "threads" again, built with ThreadSanitizer in a second
# build directory: only what they need is built.
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_TSAN=ON \
  -DQOR_SYSCONFDIR="$PWD/$tsan/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$tsan/root/var"
cmake --build "$tsan" -j "$(nproc)" --target thread_tests
ctest --test-dir "$tsan" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 300 -L threads

# No password, full card number or track data in anything the tests logged
# or archived.
bash scripts/scan-secrets.sh "$build/root"

# Every fuzz target, built with clang, sharing two and a half minutes.
bash scripts/fuzz.sh 150
