#!/usr/bin/env bash
# A build with the tests is refused at configure while its settings or data
# directory is the system's, with a line that says what to set: each row
# configures the source tree in one scratch build directory (after the
# first, without looking for the compilers again).
#   site_directories_test.sh CMAKE GENERATOR SOURCE_DIR
set -euo pipefail
cmake=$1
generator=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
failed=0

# The variable and the directory the line names, then the options.
refused() {
  local variable=$1 directory=$2
  shift 2
  local output
  if output=$("$cmake" -S "$src" -B "$build" -G "$generator" "$@" 2>&1); then
    echo "FAILED: configured with ${*:-the defaults}"
    failed=1
    return
  fi
  local line="QOR_BUILD_TESTS is on and $variable is the system's $directory, whose files the tests would remove"
  line+=" and write: set QOR_SYSCONFDIR and QOR_LOCALSTATEDIR to the build's own directories"
  line+=" (-DQOR_SYSCONFDIR=$build/root/etc -DQOR_LOCALSTATEDIR=$build/root/var), or QOR_BUILD_TESTS to OFF for a site's build"
  if ! sed 's/^ *//' <<<"$output" | grep -qxF "$line"; then
    printf 'FAILED: with %s, no line\n%s\nin:\n%s\n' "${*:-the defaults}" "$line" "$output"
    failed=1
  fi
}

refused QOR_SYSCONFDIR /etc
refused QOR_LOCALSTATEDIR /var -DQOR_SYSCONFDIR="$work/etc"
refused QOR_SYSCONFDIR /etc -DQOR_SYSCONFDIR=/etc/ -DQOR_LOCALSTATEDIR="$work/var"
refused QOR_LOCALSTATEDIR /var -DQOR_SYSCONFDIR="$work/etc" -DQOR_LOCALSTATEDIR=/var/lib/..
exit $failed
