#!/usr/bin/env bash
# Runs the kit against the test processing centre in a built tree: tessik's
# single run, then the end-to-end host: one accrual online, one while the
# centre is stopped (kept "Delayed"), and its upload once the centre is back;
# last, scripts/scan-secrets.sh over everything the demo logged or archived.
# The terminal's data (database and logs) stays from run to run: the kit
# appends to the day's log file, and packs the files of earlier days into
# day archives, as it shows with an earlier day's log the demo leaves there.
# Prints where the log, the database and the settings are, then
# "demo: OK: ..."; or names the missing line and exits non-zero.
#
#   bash scripts/demo-run.sh BUILD_DIR [--remove-settings]
#
# --remove-settings: remove the settings it wrote (with the key's password)
# when it ends, as the test of this script does.
set -euo pipefail
src=$(cd -P "$(dirname "$0")/.." && pwd)
build=$(cd -P "${1:?usage: demo-run.sh BUILD_DIR}" && pwd)
settings=$build/root/etc/qor
work=$build/demo
var=$work/var
# The terminal's directory: PartnerID/Location/Terminal of the settings below.
terminal=$var/lib/qor/1/demo/1
log_dir=$terminal/log
# One file a day, named as the log archiving expects ("*.*.log"): appended
# to by every program of the kit that day.
log=$log_dir/$(date +%y%m%d).kit.log

# Everything but the terminal's data is made afresh.
mkdir -p "$work" "$settings"
find "$work" -mindepth 1 -maxdepth 1 ! -name var -exec rm -rf {} +
mkdir -p "$log_dir"
# The test set-up's certificates, as the README makes them: the centre's
# and the demo terminal's, its password in a file of its own.
bash "$src/scripts/make-test-certs.sh" "$work/certs" demo >/dev/null

remove_settings=${2:-}
written="qor.conf tessik.xml kit_host.xml env_vars.xml tessik.logconf kit_host.logconf libkestrin.so.1.logconf"
centre_pid=
finish() {
  stop_centre
  if [ "$remove_settings" = --remove-settings ]; then
    for file in $written; do rm -f "$settings/$file"; done
  fi
}
stop_centre() {
  if [ -n "$centre_pid" ]; then
    kill "$centre_pid" 2>/dev/null || true
    wait "$centre_pid" 2>/dev/null || true
    centre_pid=
  fi
}
trap finish EXIT
# The centre prints its port first; --seconds ends it even if this script
# dies. Restarted on its old port, it tries again while the port is still
# being let go.
start_centre() {
  for _ in $(seq 50); do
    : >"$work/centre.port"
    "$build/tests/soap/qor_test_centre" --certs "$work/certs" --port "${1:-0}" --seconds 300 \
      >"$work/centre.port" 2>"$work/centre.err" &
    centre_pid=$!
    while kill -0 "$centre_pid" 2>/dev/null && [ ! -s "$work/centre.port" ]; do sleep 0.1; done
    port=$(head -1 "$work/centre.port")
    [ -n "$port" ] && return 0
    wait "$centre_pid" 2>/dev/null || true
    centre_pid=
    sleep 0.2
  done
  echo "demo: FAILED: the test centre did not start: $(cat "$work/centre.err")"
  exit 1
}
start_centre
url=https://127.0.0.1:$port/

# The settings: a fresh data directory, the client's key and its password
# (mode 0600), the centre's endpoint and its echo page.
umask 077
rm -f "$settings/qor.conf" "$settings/env_vars.xml"
echo "VAR=$var" >"$settings/qor.conf"
password=$(cat "$work/certs/demo.p12.pass")
for file in tessik.xml kit_host.xml; do
  rm -f "$settings/$file"
  cat >"$settings/$file" <<XML
<?xml version="1.0" encoding="utf-8"?>
<QOR>
  <Init Terminal="1" Location="demo" PartnerID="1" KeyFilePath="$work/certs/demo.p12" CertFilePath=""
        KeyPassword="$password" ConnectionString="$url"/>
</QOR>
XML
done
cat >"$settings/env_vars.xml" <<XML
<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<EnvVars Version="1.4" BackgndFlushPeriod="600" FlushTimeout="60" ConnectTimeout="20" SendRecvTimeout="20" ConnectionString="" Location="" Terminal="" CertSubjectName="" CertIssuerName="CN=Loyalty Test CA,O=Loyalty Centre,C=RU" CertFilePath="" KeyFilePath="" KeyPassword="" ProxyHost="" ProxyPort="" ProxyUserId="" ProxyUserPass="" TimeLimit="90" RowLimit="10000" LPCRequestTimeout="0" MinCheckOnlinePeriod="60" MaxCheckOnlinePeriod="1800" PeriodStep="10" PythonMemoryLimit="8388608" EchoURL="${url}ping.html"/>
XML
umask 022
for conf in tessik.logconf kit_host.logconf libkestrin.so.1.logconf; do
  rm -f "$settings/$conf"
  cat >"$settings/$conf" <<CONF
log4cplus.rootLogger=INFO, FILE
log4cplus.appender.FILE=log4cplus::FileAppender
log4cplus.appender.FILE.File=$log
log4cplus.appender.FILE.Append=true
log4cplus.appender.FILE.CreateDirs=true
log4cplus.appender.FILE.layout=log4cplus::PatternLayout
log4cplus.appender.FILE.layout.ConversionPattern=%D{%Y-%m-%d %H:%M:%S.%q} %-5p %c %m%n
CONF
done

# What today's log held before this run: it must still be there at the end.
kept_before=$work/log.before
cp "$log" "$kept_before" 2>/dev/null || : >"$kept_before"
# An earlier day's log for the archiving to pack (the kit's core starts it
# with its Init): a stand-in, last modified yesterday.
yesterday=$(date -d yesterday +%y%m%d)
earlier=$log_dir/$yesterday.demo.log
archive=$log_dir/$yesterday.zip
if ! zipinfo -1 "$archive" 2>/dev/null | grep -qxF "$yesterday.demo.log"; then
  echo "$(date -d yesterday '+%Y-%m-%d %H:%M:%S') the demo's stand-in for a log of an earlier day" >"$earlier"
  touch -d "$(date -d yesterday '+%Y-%m-%d') 12:00" "$earlier"
fi

out=$work/demo.out
: >"$out"
run() {
  timeout 120 "$@" 2>/dev/null | tee -a "$out" || true
}
# The card the host accrues on, from the tests' list of secrets and card data,
# so that the scan at the end looks for it.
card=$(sed -n 's/^QOR_TEST_CARD(kHostCardNumber, "\(.*\)")$/\1/p' "$src/tests/support/TestSecrets.def")
[ -n "$card" ] || { echo "demo: FAILED: no kHostCardNumber in tests/support/TestSecrets.def"; exit 1; }
host() {
  run "$build/bin/qor_kit_host" "$settings" bkgnd:off "card:$card" "$@"
}

run "$build/tessik" -all
host accrue flush
online=$(sed -n 's/^accrue \([^:]*\): result 0, stored Authorized$/\1/p' "$out" | tail -1)
stop_centre
host accrue
kept=$(sed -n 's/^accrue \([^:]*\): result 1, stored Delayed$/\1/p' "$out" | tail -1)
start_centre "$port"
host flush rows
stop_centre

missing() {
  echo "demo: FAILED: missing line: $1"
  if [ -f "$log" ]; then
    echo "--- end of the kit's log:"
    tail -n 30 "$log"
  fi
  exit 1
}
expect() { grep -qxF -- "$1" "$out" || missing "$1"; }
expect "Creating QOR: OK"
grep -qE '^QOR version: [0-9]+\.[0-9]+\.[0-9]+\.[0-9]{4}-[0-9]{4}$' "$out" || missing "QOR version: N.N.N.NNNN-NNNN"
modules=$(sed -n '/^Client Files: $/,/^$/p' "$out" | grep -cE $'^[^\t]+\t[0-9]+\\.[0-9]+\\.[0-9]+$' || true)
[ "$modules" -eq 7 ] || missing "seven module lines after \"Client Files: \" (found $modules)"
expect "QOR Initialization: OK"
expect "Echo: OK"
[ -n "$online" ] || missing "accrue ID: result 0, stored Authorized"
[ -n "$kept" ] || missing "accrue ID: result 1, stored Delayed"
expect "flush: result 0"
expect "row $online: Complete"
expect "row $kept: Complete"
# The log kept what earlier runs of today wrote, and grew.
before=$(stat -c %s "$kept_before")
[ -f "$log" ] && [ "$(stat -c %s "$log")" -gt "$before" ] || missing "new lines in $log"
cmp -s -n "$before" "$kept_before" "$log" || missing "the earlier lines of $log, unchanged"
# The earlier day's log was packed into its day's archive and removed.
[ ! -e "$earlier" ] || missing "$earlier packed and removed"
entries=$(zipinfo -1 "$archive" 2>/dev/null || true)
grep -qxF "$yesterday.demo.log" <<<"$entries" || missing "$yesterday.demo.log in $archive"
echo "Archive $archive:"
sed 's/^/  /' <<<"$entries"
# No password, full card number or track data in the logs, SOAP logs and
# archives the demo wrote.
bash "$src/scripts/scan-secrets.sh" --secret-file "$work/certs/demo.p12.pass" "$work" || {
  echo "demo: FAILED: the demo's logs hold a secret or card data"
  exit 1
}
echo "Log:      $log"
echo "Database: $terminal/base/qor.db3"
echo "Settings: $settings"
echo "demo: OK: the kit initialised, echoed, accrued online and uploaded an accrual kept offline, against the test processing centre at $url"
