# Sourced, from the clone's physical top folder, by the scripts that build a
# tree: puts ccache in front of every compiler of the trees they configure,
# when it is installed (scripts/install-deps.sh installs it). Without it the
# trees build as they would anyway.
#
# The cache is the machine's, outside any clone: every clone, in whatever
# folder, reuses what another built from the same sources
# (docs/testing.md says how to empty it). Paths are taken relative to the
# clone (CCACHE_BASEDIR, CCACHE_NOHASHDIR), and __FILE__ and the debug
# information name files relative to it too (the test programs' sources,
# compiled several to a unit, are included by their full paths), so that a
# compile's output is the same in every clone.
#   "${compile_cache[@]}"        the configure options, none without ccache
#   compile_cache_counts         prints "<hits> <misses>" so far, the
#                                machine's counts (other runs' compiles too)
compile_cache=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-~/.cache}/qor-ccache}
  # The four trees of scripts/test.sh take some 250 MB (compressed): room
  # for those of several commits; past it the oldest entries go.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
  export CCACHE_BASEDIR=$PWD
  export CCACHE_NOHASHDIR=1
  compile_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$PWD=." "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$PWD=.")
fi
compile_cache_counts() {
  command -v ccache >/dev/null || return 0
  ccache --print-stats | awk -F'\t' '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
    $1 == "cache_miss" { misses += $2 }
    END { print hits + 0, misses + 0 }'
}
