#!/usr/bin/env bash
# Configures and builds one of the trees scripts/test.sh tests, as it tests
# them; each reads and writes settings and data only below its own root:
#   native  build-test       ASan and UBSan, kill points, benchmarks
#   i686    build-test-i686  the kit as the cash registers load it: 32-bit
#                            x86, kill points, strict warnings, no sanitizers
#                            (its programs may run under qemu)
#   tsan    build-tsan       ThreadSanitizer, only the thread tests
set -euo pipefail
# Physical: the kit walks the settings and data directories without
# following a link, and they lie below this one.
cd -P "$(dirname "$0")/.."
source scripts/compile-cache.sh

case "${1:-}" in
  native)
    dir=build-test
    options=(-DQOR_SANITIZE=ON -DQOR_KILL_POINTS=ON -DQOR_BUILD_BENCH=ON)
    targets=()
    ;;
  i686)
    dir=build-test-i686
    options=(--toolchain cmake/i686-linux-gnu.cmake -DQOR_KILL_POINTS=ON -DQOR_STRICT_WARNINGS=ON)
    targets=()
    ;;
  tsan)
    dir=build-tsan
    options=(-DQOR_TSAN=ON)
    targets=(--target thread_tests)
    ;;
  *)
    echo "usage: $0 native|i686|tsan" >&2
    exit 2
    ;;
esac

# Line tables only (-g1): the sanitizers' reports still name file and line,
# and the trees build a sixth faster than with full debug information.
# A start's repairs get 30 seconds in place of a site's one: the tests run
# them on a loaded machine, and those of the bound itself set its time.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_WERROR=ON -DQOR_REPAIR_SECONDS=30 "${options[@]}" \
  "${compile_cache[@]}" \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DQOR_SYSCONFDIR="$PWD/$dir/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$dir/root/var" \
  -DQOR_REPAIR_PROGRAM="$PWD/$dir/bin/qor-repair"
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
