#!/usr/bin/env bash
# README command 1: installs what is needed, builds the kit with its test
# tools, then runs it against the test processing centre on this machine.
#
#   bash scripts/demo.sh [--i686]
#
# --i686: the kit as the cash registers load it, built for 32-bit x86 in
# build-i686 (scripts/install-deps-i686.sh installs what that needs).
set -euo pipefail
# Physical: the kit walks the settings and data directories without
# following a link, and they lie below this one.
cd -P "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/compile-cache.sh

build=build
toolchain=()
case "${1:-}" in
  "") ;;
  --i686)
    bash scripts/install-deps-i686.sh
    build=build-i686
    toolchain=(--toolchain cmake/i686-linux-gnu.cmake)
    ;;
  *) echo "usage: bash scripts/demo.sh [--i686]" >&2; exit 2 ;;
esac
cmake -S . -B "$build" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compile_cache[@]}" \
  -DQOR_SYSCONFDIR="$PWD/$build/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$build/root/var" \
  -DQOR_REPAIR_PROGRAM="$PWD/$build/bin/qor-repair"
cmake --build "$build" -j "$(nproc)"
bash scripts/demo-run.sh "$build"
