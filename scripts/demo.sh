#!/usr/bin/env bash
# README command 1: installs what is needed, builds the kit with its test
# tools, then runs it against the test processing centre on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOR_SYSCONFDIR="$PWD/$build/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$build/root/var"
cmake --build "$build" -j "$(nproc)"
bash scripts/demo-run.sh "$build"
