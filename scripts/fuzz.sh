#!/usr/bin/env bash
# Builds every fuzz target of tests/fuzz with clang and libFuzzer (one build,
# build-fuzz/) and runs them from their committed corpora, as many at once as
# there are cores, each for its fixed share of a total time in seconds (first
# argument, default 150) by the weights below; further arguments name the
# targets to run (default all). With --build first, only builds them.
# Fails when a target finds a crash. A crash input is left as build-fuzz/crash-<target>-*: add it
# to tests/fuzz/corpus/<target> with the fix, so the replay test keeps it.
set -euo pipefail
# Physical: the kit walks the settings and data directories without
# following a link, and they lie below this one.
cd -P "$(dirname "$0")/.."
source scripts/compile-cache.sh
build_only=""
if [ "${1:-}" = "--build" ]; then
  build_only=1
  shift
fi
total=${1:-150}
shift || true

build=build-fuzz
# A tree configured from another source directory (an older layout of the
# fuzz build) cannot be reused.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_FUZZ=ON -DQOR_WERROR=ON "${compile_cache[@]}" \
  -DQOR_SYSCONFDIR="$PWD/$build/root/etc" -DQOR_LOCALSTATEDIR="$PWD/$build/root/var" >/dev/null
cmake --build "$build" --target qor_fuzz_targets
[ -z "$build_only" ] || exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
# Each target's share of the time, by how much code an input runs against how
# many inputs a second it takes: the centre's replies (the generated parser,
# the response readers and the dumps of every operation) run the most code
# and are among the slowest; the loyalty objects' XML is broad too; the
# compound configuration is narrow but slow (large documents); the TLS trace
# parser, the validator, the environment variables and the depth scan are
# narrow and fast. A target not listed weighs 1.
declare -A weight=([soap_reply]=6 [object_xml]=3 [compound_xml]=2 [ssltap]=1 [validator]=1 [env_vars]=1
  [xml_depth]=1)
# libFuzzer options of a target beyond the common ones. A reply input runs
# some 20,000 edges of the kit; with the entropic schedule's default rarity
# threshold (255 sightings) libFuzzer spent most of its time keeping the
# frequencies of rare features. A lower threshold keeps the schedule and
# leaves the time to the inputs.
declare -A options=([soap_reply]="-entropic_feature_frequency_threshold=16")
sum=0
for target in "${targets[@]}"; do sum=$(( sum + ${weight[$target]:-1} )); done
# The heaviest first, so that the light ones fill the other cores meanwhile.
mapfile -t targets < <(for target in "${targets[@]}"; do echo "${weight[$target]:-1} $target"; done |
  sort -k1,1nr -k2 | cut -d' ' -f2)

# Each target's output goes to build-fuzz/<target>.log, shown when it ends.
declare -A running=()
failed=0
finish_one() {
  local pid status=0
  wait -n -p pid || status=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  cat "$build/$target.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target failed ($status)"
    failed=1
  fi
}
for target in "${targets[@]}"; do
  share=$(( total * ${weight[$target]:-1} / sum ))
  [ "$share" -ge 1 ] || share=1
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  scratch="$build/corpus/$target"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  read -ra extra <<<"${options[$target]:-}"
  while [ ${#running[@]} -ge "$(nproc)" ]; do finish_one; done
  {
    echo "== $target: ${share}s"
    "$build/tests/fuzz/${target}_fuzz" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${extra[@]}" -artifact_prefix="$build/crash-$target-" "$scratch" "tests/fuzz/corpus/$target"
  } >"$build/$target.log" 2>&1 &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
exit "$failed"
