#!/usr/bin/env bash
# Installs what is needed, checks the format of the last commit's lines,
# builds the kit with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, builds the 32-bit x86 kit the cash registers load and runs the
# tests again there, runs the thread tests again under ThreadSanitizer and a
# bounded fuzz run; fails on any failure. Its last lines name each case that
# skipped, with the reason scripts/allowed-skips.txt gives (a skip it does
# not allow fails the run), then count the test cases seen passing, those
# skipped and those disabled: "test.sh: N passed, 0 failed (M skipped, D
# disabled)". Each stage's time is printed as the stage ends and, all
# together, before those last lines (or as the run stops, when it fails),
# with the compile cache's hits and misses over the run
# (scripts/compile-cache.sh).
#
#   bash scripts/test.sh --busy-core [CTEST_SELECTION]...
# builds the native tree and runs only the tests the selection picks
# (ctest's -R, -E, -L), as the full run does but pinned to one core beside
# busy loops (scripts/on-busy-core.sh): run it on every test you add or
# change that waits for a line or a process.
set -euo pipefail
busy_core=""
if [ "${1:-}" = "--busy-core" ]; then
  busy_core=1
  shift
fi
# Physical: the kit walks the settings and data directories without
# following a link, and they lie below this one.
cd -P "$(dirname "$0")/.."
# AddressSanitizer's hook on __tls_get_addr records the dynamic TLS of the
# modules a program dlopens, and with this glibc it can record a range that
# is no memory at all: LeakSanitizer's scan at exit then crashes ("Tracer
# caught signal 11") and fails a program that ran clean, in whichever
# program the memory layout picks. Without the hook the leak scan still
# covers every thread's stack and static TLS.
export ASAN_OPTIONS=intercept_tls_get_addr=0

# Each stage's time, printed as it ends and again, all together, at the end
# of the run (a failed one too), so that the slow stage is seen:
#   stage <name>   ends the stage before and starts <name>
stage_times=()
stage_name=""
stage_start=$SECONDS
stage() {
  if [ -n "$stage_name" ]; then
    local took=$((SECONDS - stage_start))
    stage_times+=("$(printf '%4dm%02ds  %s' $((took / 60)) $((took % 60)) "$stage_name")")
    echo "== stage $stage_name: $((took / 60))m$((took % 60))s"
  fi
  stage_name=$1
  stage_start=$SECONDS
}
print_stage_times() {
  [ -n "$stage_name" ] || return 0
  stage ""
  echo "test.sh: stage times (the background builds ran beside them):"
  printf 'test.sh:   %s\n' "${stage_times[@]}"
  print_cache_counts
}

# The compile cache's hits and misses since the run began: the machine's
# counts, so that a run beside this one adds its own.
cache_start=""
print_cache_counts() {
  local now
  read -r -a now < <(compile_cache_counts) || true
  if [ ${#now[@]} -eq 0 ] || [ -z "$cache_start" ]; then
    echo "test.sh: compile cache: none (no ccache)"
    return 0
  fi
  local start
  read -r -a start <<<"$cache_start"
  awk -v hits=$((now[0] - start[0])) -v misses=$((now[1] - start[1])) 'BEGIN {
    share = hits + misses > 0 ? 100 * hits / (hits + misses) : 0
    printf "test.sh: compile cache: %d hits, %d misses (%.1f%% hit)\n", hits, misses, share }'
}

stage "install the packages"
# Everything is installed first: installing the i386 packages can rebuild
# the system's locale archive, which no test may see happen under it.
bash scripts/install-deps.sh
bash scripts/install-deps-i686.sh
# ccache may have come with them.
source scripts/compile-cache.sh
cache_start=$(compile_cache_counts)

# A build started in the background at a low priority while a test phase
# runs: it takes mostly the cores the tests leave idle (tests waiting on a
# peer or a child, the run's tail), and the tests keep theirs. Not the
# lowest: listing a test program's tests is part of its build, under a time
# limit, and must still get some time beside two busy tests. Its output
# goes to build-logs/<name>.log, shown when it fails. Each runs in a session
# of its own, ended with everything it started if the script stops first.
#   start_build <name> <command>...   then   finish_build <name>
declare -A build_pid=()
declare -A build_start=()
mkdir -p build-logs
start_build() {
  local name=$1
  shift
  setsid --wait nice -n 10 "$@" >"build-logs/$name.log" 2>&1 &
  build_pid[$name]=$!
  build_start[$name]=$SECONDS
}
finish_build() {
  local name=$1
  local pid=${build_pid[$name]}
  unset "build_pid[$name]"
  if ! wait "$pid"; then
    cat "build-logs/$name.log"
    echo "test.sh: the $name build failed"
    exit 1
  fi
  echo "== $name build: $(tail -n 1 "build-logs/$name.log") ($((SECONDS - build_start[$name])) s since it started)"
}
stop_builds() {
  local pid
  for pid in "${build_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap 'stop_builds; print_stage_times' EXIT

# Runs the tests of the build directory $1 that the further arguments select
# (ctest's -R, -E, -L), a suite's cases at a time in one start of their test
# program (scripts/grouped-tests.py: a start under the sanitizers or the
# emulator costs more than most cases), its output shown as it comes; adds
# the cases seen passing in GoogleTest's own reports to $passed, those
# skipped to $skipped and the disabled ones to $disabled, and names the
# skipped ones in $skipped_cases. The options after "--" go to the run
# itself. A failure, or a skip scripts/allowed-skips.txt does not allow,
# stops the script.
pinned=()
[ -z "$busy_core" ] || pinned=(bash scripts/on-busy-core.sh)
passed=0
skipped=0
disabled=0
skipped_cases=()
run_ctest() {
  local dir=$1
  shift
  local select=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    select+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  local grouped="$dir/grouped"
  python3 scripts/grouped-tests.py "$dir" "$grouped" "${select[@]}"
  # Twice as many at once as there are cores: many tests spend most of
  # their time waiting on a peer, a child or a clock, and a core they leave
  # idle runs another.
  # The tests that read the build's "qor" settings share them, and those that
  # write them run alone (tests/CMakeLists.txt).
  "${pinned[@]}" ctest --test-dir "$grouped" --no-tests=error --output-on-failure -j "$((2 * $(nproc)))" --timeout 300 \
    --resource-spec-file "$PWD/$dir/test-resources.json" --output-junit "$PWD/$grouped/junit.xml" "$@" |
    tee "$grouped/ctest.out"
  if ! grep -q '^100% tests passed, 0 tests failed out of ' "$grouped/ctest.out"; then
    echo "test.sh: no passing ctest summary in $grouped/ctest.out"
    exit 1
  fi
  python3 scripts/grouped-tests.py --total "$grouped" scripts/allowed-skips.txt >"$grouped/total.txt"
  local counts cases
  read -r -a counts <"$grouped/total.txt"
  passed=$((passed + counts[0]))
  skipped=$((skipped + counts[1]))
  disabled=$((disabled + counts[2]))
  mapfile -t cases < <(tail -n +2 "$grouped/total.txt")
  skipped_cases+=("${cases[@]}")
}

summary() {
  local case
  print_stage_times
  for case in "${skipped_cases[@]}"; do echo "test.sh: skipped $case"; done
  echo "test.sh: $passed passed, 0 failed ($skipped skipped, $disabled disabled)"
}

if [ -n "$busy_core" ]; then
  stage "native build"
  bash scripts/build-tree.sh native
  stage "native tests"
  run_ctest build-test "$@"
  summary
  exit 0
fi

# The lines the last commit changed keep the kit's format.
stage "format check"
bash scripts/format.sh --check

# The native tree (scripts/build-tree.sh), then each further tree built in
# the background while the tests of the one before it run.
build=build-test
stage "native build"
bash scripts/build-tree.sh native

# The kit as the cash registers load it: built for 32-bit x86 (i686) with the
# test build's options but the sanitizers (the native run has them), and the
# tests run on it. Where the kernel runs no 32-bit program they run under
# qemu (scripts/install-deps-i686.sh), several times slower, so the tables
# that only repeat word-size-free roads many times over stay with the native
# run: the stored status for every client result (Engine/Status), the store
# conversion crashed at each of its writes (CrashAtAnyWrite) or killed at
# each of its steps (ConversionKilled), the kit killed at each of its kill
# points and started again (KillNine), every store call under each disk
# fault (StoreIoFaults), each installed header compiled alone (the headers
# compiled together for 32 bits stay in) and the configure that refuses the
# system's directories (site_directories: the host's cmake). Under qemu a
# program started by a relative name cannot find /proc/self/exe once it has
# left its directory (qemu resolves the name it was given), so that one test
# is left out there too; so are those that run tessik as a register user
# (the handover's, the README's steps over the installed kit): tessik, 0711,
# is one a user may run but not read, which qemu, opening the program it runs
# with its user's rights, cannot load, and which the 32-bit repair starts
# from a descriptor, which qemu cannot do. The SOAP sources come from the
# machine's soapcpp2.
i686=build-test-i686
start_build i686 bash scripts/build-tree.sh i686

# What the tests log is kept under the test root for the secrets scan.
stage "native tests"
rm -rf "$build/root/logs"
run_ctest "$build"

# The benchmarks' smoke run: tiny counts, so that they keep building and running.
stage "benchmarks' smoke run"
bash scripts/bench.sh --quick "$build"

# The tests labelled "threads" run again later, built with ThreadSanitizer
# in a tree of their own (only what they need), and the fuzz targets with
# clang: both built while the 32-bit tests run.
tsan=build-tsan
stage "waiting for the i686 build"
finish_build i686
start_build tsan-and-fuzz bash -c 'bash scripts/build-tree.sh tsan && bash scripts/fuzz.sh --build'

rm -rf "$i686/root/logs"
i686_left_out='^Engine/Status\.|^Store/Conversion\.CrashAtAnyWrite|^EachKillPoint/(ConversionKilled|KillNine)\.|^Store/StoreIoFaults\.'
i686_left_out+='|^Quarters/InstalledHeaders\.|^site_directories$'
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  i686_left_out+='|^GetModuleDirectory\.OfAProgramStartedByRelativeName$|^SiteHandover\.|^Pasted/InstalledReadme\.'
fi
stage "i686 tests"
run_ctest "$i686" -E "$i686_left_out"
stage "i686 secrets scan"
bash scripts/scan-secrets.sh --secret-file "$i686/tests/soap/certs/client.p12.pass" "$i686/root"

# Repeated, so that a race in a test shows before it lands.
stage "waiting for the tsan and fuzz builds"
finish_build tsan-and-fuzz
stage "tsan tests"
run_ctest "$tsan" -L threads -- --repeat until-fail:2

# No password, full card number or track data in anything the tests logged
# or archived.
stage "native secrets scan"
bash scripts/scan-secrets.sh --secret-file "$build/tests/soap/certs/client.p12.pass" "$build/root"

# Every fuzz target for its share of a minute.
stage "fuzz"
bash scripts/fuzz.sh 60

summary
