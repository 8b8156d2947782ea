#!/usr/bin/env bash
# Installs what is needed, checks the format of the last commit's lines,
# builds the kit with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, builds the 32-bit x86 kit the cash registers load and runs the
# tests again there, runs the thread tests again under ThreadSanitizer and a
# bounded fuzz run; fails on any failure. Its last line counts the tests run:
# "test.sh: N passed, 0 failed".
set -euo pipefail
# Physical: the kit walks the settings and data directories without
# following a link, and they lie below this one.
cd -P "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Runs the tests of the build directory $1 (further arguments go to ctest),
# its output shown as it comes, and adds the number it ran, every one passed,
# to $passed; a failure stops the script.
passed=0
run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 300 "$@" | tee "$dir/ctest.out"
  local count
  count=$(sed -n 's/^.* tests passed, 0 tests failed out of \([0-9][0-9]*\)$/\1/p' "$dir/ctest.out")
  if [ -z "$count" ]; then
    echo "test.sh: no ctest summary in $dir/ctest.out"
    exit 1
  fi
  passed=$((passed + count))
}

# The lines the last commit changed keep the kit's format.
bash scripts/format.sh --check

build=build-test
# Tests read and write settings and data only under the build tree.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=ON -DQOR_KILL_POINTS=ON -DQOR_BUILD_BENCH=ON \
  -DQOR_SYSCONFDIR="$PWD/$build/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$build/root/var"
cmake --build "$build" -j "$(nproc)"
# What the tests log is kept under the test root for the secrets scan.
rm -rf "$build/root/logs"
run_ctest "$build"

# The benchmarks' smoke run: tiny counts, so that they keep building and running.
bash scripts/bench.sh --quick "$build"

# The kit as the cash registers load it: built for 32-bit x86 (i686) with the
# test build's options but the sanitizers (the native run above has them),
# and the tests run on it. Where the kernel runs no 32-bit program they run
# under qemu (scripts/install-deps-i686.sh), several times slower, so the
# tables that only repeat word-size-free roads many times over stay with the
# native run: the stored status for every client result (Engine/Status), the
# store conversion crashed at each of its writes (CrashAtAnyWrite) or killed
# at each of its steps (ConversionKilled), the kit killed at each of its
# kill points and started again (KillNine), every store call under each disk
# fault (StoreIoFaults), and each installed header compiled alone (the
# headers compiled together for 32 bits stay in). Under
# qemu a program started by a relative name cannot find /proc/self/exe once it
# has left its directory (qemu resolves the name it was given), so that one
# test is left out there too. The SOAP sources come from the machine's soapcpp2.
bash scripts/install-deps-i686.sh
i686=build-test-i686
cmake -S . -B "$i686" -G Ninja --toolchain cmake/i686-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Debug \
  -DQOR_KILL_POINTS=ON -DQOR_STRICT_WARNINGS=ON \
  -DQOR_SYSCONFDIR="$PWD/$i686/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$i686/root/var"
cmake --build "$i686" -j "$(nproc)"
rm -rf "$i686/root/logs"
i686_left_out='^Engine/Status\.|^Store/Conversion\.CrashAtAnyWrite|^EachKillPoint/(ConversionKilled|KillNine)\.|^Store/StoreIoFaults\.'
i686_left_out+='|^Quarters/InstalledHeaders\.'
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  i686_left_out+='|^GetModuleDirectory\.OfAProgramStartedByRelativeName$'
fi
run_ctest "$i686" -E "$i686_left_out"
bash scripts/scan-secrets.sh "$i686/root"

# The tests labelled "threads" again, built with ThreadSanitizer in a second
# build directory: only what they need is built. Repeated, so that a race
# in a test shows before it lands.
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_TSAN=ON \
  -DQOR_SYSCONFDIR="$PWD/$tsan/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$tsan/root/var"
cmake --build "$tsan" -j "$(nproc)" --target thread_tests
run_ctest "$tsan" -L threads --repeat until-fail:2

# No password, full card number or track data in anything the tests logged
# or archived.
bash scripts/scan-secrets.sh "$build/root"

# Every fuzz target, built with clang, sharing a minute.
bash scripts/fuzz.sh 60

echo "test.sh: $passed passed, 0 failed"
