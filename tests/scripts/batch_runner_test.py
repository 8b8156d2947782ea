#!/usr/bin/env python3
"""scripts/grouped-tests.py and scripts/run-batch.py on a small test
program: a batch passes only on what each of its cases reported, holds
each case to its own limit, leaves no process of the program running, even
when the runner is interrupted, and the run's total names each skipped case;
long cases go a few to a batch; a test that writes the settings runs on a
copy of its own where it may, and holds them alone where it may not.

usage: batch_runner_test.py SOURCE_DIR FIXTURE_PROGRAM"""
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

source, fixture = sys.argv[1], sys.argv[2]
grouped = os.path.join(source, "scripts", "grouped-tests.py")
run_batch = os.path.join(source, "scripts", "run-batch.py")

# What gtest_discover_tests would write for the fixture's cases: the test's
# name, its filter and its limit (None: the default); a disabled case's
# test has no DISABLED_ in its name.
CASES = [
    ("EarlyExit.Passes", "EarlyExit.Passes", None),
    ("EarlyExit.EndsTheProcess", "EarlyExit.EndsTheProcess", None),
    ("EarlyExit.FailsAfterIt", "EarlyExit.FailsAfterIt", None),
    ("Overrun.Passes", "Overrun.Passes", None),
    ("Overrun.RunsPastItsLimit", "Overrun.RunsPastItsLimit", 1),
    ("Counted.Passes", "Counted.Passes", None),
    ("Counted.Skips", "Counted.Skips", None),
    ("Counted.NeverRuns", "Counted.DISABLED_NeverRuns", None),
    ("Orphan.ForksASleeperAndAborts", "Orphan.ForksASleeperAndAborts", None),
    ("Marker.PrintsARunLine", "Marker.PrintsARunLine", 1),
    ("Marker.Other", "Marker.Other", 30),
    ("Stalls/ParameterLine.FailsOnTwo/0  # GetParam() = 1", "Stalls/ParameterLine.FailsOnTwo/0", None),
    ("Stalls/ParameterLine.FailsOnTwo/1  # GetParam() = 2", "Stalls/ParameterLine.FailsOnTwo/1", 1),
    ("Closed.Passes", "Closed.Passes", None),
    ("Closed.ClosesItsOutputAndHangs", "Closed.ClosesItsOutputAndHangs", 1),
    ("Alone", "Alone.*", None),
]

# Each ctest selection (one batch): whether it passes, and the lines its
# output must hold; a batch that passes or has none of these lines ends
# with no case past its limit.
EXPECTED = {
    "^EarlyExit\\[": (False, ["run-batch: EarlyExit.EndsTheProcess never reported its end",
                              "run-batch: EarlyExit.FailsAfterIt never reported its end"]),
    "^Overrun\\[": (False, ["run-batch: Overrun.RunsPastItsLimit ran past its time limit (1 s) and the program was ended"]),
    "^Counted\\[": (True, ["run-batch: 1 passed, 1 skipped"]),
    "^Orphan\\[": (False, ["run-batch: the program was ended by signal 6"]),
    "^Marker\\[": (False, ["run-batch: Marker.PrintsARunLine ran past its time limit (1 s) and the program was ended"]),
    "^Stalls/ParameterLine\\[": (False, ["run-batch: Stalls/ParameterLine.FailsOnTwo/1 failed"]),
    "^Closed\\[": (False, ["run-batch: Closed.ClosesItsOutputAndHangs ran past its time limit (1 s) and the program was ended"]),
    "^Alone$": (True, ["run-batch: 2 passed, 0 skipped"]),
}

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def running(pid):
    """Whether pid is a process that has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(b")") + 2:].split()[0] != b"Z"


def left_running(pids, what):
    """Checks that none of pids runs on; ends those that do."""
    for pid in pids:
        if running(pid):
            failures.append("%s: process %d runs on" % (what, pid))
            os.kill(pid, signal.SIGKILL)


def read_until(stream, pattern, seconds):
    """The first line of stream that matches pattern, read within seconds.
    Reads the descriptor itself: a buffered reader may already hold the
    line waited for, and select would never wake for it again."""
    deadline = time.monotonic() + seconds
    fd = stream.fileno()
    pending = b""
    while True:
        *lines, pending = pending.split(b"\n")
        for line in lines:
            found = re.search(pattern, line.decode(errors="replace"))
            if found:
                return found
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            pending += chunk


def interrupted_run(work):
    """The runner sent SIGTERM while a case waits with a child: it ends the
    program and the child, then itself by that signal."""
    runner = subprocess.Popen([sys.executable, run_batch, os.path.join(work, "interrupted.json"),
                               "--case", "Interrupted.WaitsWithASleeper=600", "--", fixture],
                              stdout=subprocess.PIPE, text=True)
    started = read_until(runner.stdout, r"^program (\d+) sleeper (\d+)$", 60)
    check(started is not None, "interrupted: the case never started")
    runner.send_signal(signal.SIGTERM)
    try:
        runner.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        runner.kill()
        runner.communicate()
        failures.append("interrupted: the runner did not end")
    check(runner.returncode == -signal.SIGTERM, "interrupted: the runner ended with %r" % runner.returncode)
    if started:
        left_running([int(started.group(1)), int(started.group(2))], "interrupted")


def settings_writer(work):
    """A test that writes the settings: as root it runs on a copy of them
    (owners, modes, times and links kept) that nothing outside sees, with one
    slot; elsewhere it keeps the lock and every slot."""
    build = os.path.join(work, "settings-build")
    out = os.path.join(work, "settings-grouped")
    settings = os.path.join(work, "etc")
    os.makedirs(build)
    os.makedirs(os.path.join(settings, "qor"))
    kept = os.path.join(settings, "qor", "kept.conf")
    with open(kept, "w") as f:
        f.write("kept\n")
    os.chmod(kept, 0o640)
    os.symlink("kept.conf", os.path.join(settings, "qor", "link"))
    os.utime(kept, ns=(1_000_000_123, 2_000_000_456))
    if os.geteuid() == 0:
        os.chown(kept, 1, 1)
    before = os.stat(kept)
    with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
        f.write("QOR_SYSCONFDIR:PATH=%s\n" % settings)
    script = ('set -e; f=$1/qor/kept.conf; test "$(stat -c %u:%g:%a:%Y "$f")" = "$2"; test "$(cat "$f")" = kept; '
              'test "$(readlink "$1/qor/link")" = kept.conf; echo written >"$1/qor/written"; : >"$f"')
    expected = "%d:%d:640:%d" % (before.st_uid, before.st_gid, int(before.st_mtime))
    with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
        f.write('add_test("Writer" "sh" "-c" "%s" "sh" "%s" "%s")\n' % (script.replace('"', '\\"').replace("$", "\\$"),
                                                                   settings, expected))
        f.write('set_tests_properties("Writer" PROPERTIES RESOURCE_LOCK "qor_settings" '
                'RESOURCE_GROUPS "qor_settings:64")\n')
    resources = os.path.join(work, "resources.json")
    with open(resources, "w") as f:
        json.dump({"version": {"major": 1, "minor": 0}, "local": [{"qor_settings": [{"id": "0", "slots": 64}]}]}, f)
    subprocess.run([sys.executable, grouped, build, out], check=True, capture_output=True)
    with open(os.path.join(out, "CTestTestfile.cmake")) as f:
        written = f.read()
    private = subprocess.run([sys.executable, os.path.join(source, "scripts", "private-settings.py"), "--check"],
                             capture_output=True).returncode == 0
    check(os.geteuid() != 0 or private, "root may not make a private copy of the settings")
    claim = 'RESOURCE_GROUPS "qor_settings:1"' if private else 'RESOURCE_GROUPS "qor_settings:64"'
    check(("private-settings.py" in written) == private and claim in written
          and ("RESOURCE_LOCK" in written) != private, "the writer's test:\n%s" % written)
    run = subprocess.run(["ctest", "--test-dir", out, "--output-on-failure", "--resource-spec-file", resources],
                         capture_output=True, text=True)
    check(run.returncode == 0, "the writer failed:\n%s%s" % (run.stdout, run.stderr))
    if private:
        check(not os.path.exists(os.path.join(settings, "qor", "written")), "the writer's file is seen outside")
        with open(kept) as f:
            check(f.read() == "kept\n", "the writer's change is seen outside")


with tempfile.TemporaryDirectory() as work:
    build = os.path.join(work, "build")
    out = os.path.join(work, "grouped")
    os.makedirs(build)
    with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
        for name, case, limit in CASES:
            f.write('add_test("%s" "%s" "--gtest_filter=%s")\n' % (name, fixture, case))
            properties = 'SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]"'
            if limit is not None:
                properties += ' TIMEOUT "%d"' % limit
            if "DISABLED_" in case:
                properties += ' DISABLED "ON"'
            f.write('set_tests_properties("%s" PROPERTIES %s)\n' % (name, properties))
    subprocess.run([sys.executable, grouped, build, out], check=True)

    for selection, (passes, lines) in EXPECTED.items():
        run = subprocess.run(["ctest", "--test-dir", out, "-R", selection, "--output-on-failure",
                              "--output-junit", os.path.join(out, "junit.xml"), "-V"],
                             capture_output=True, text=True)
        passed_line = re.search(r"^100% tests passed, 0 tests failed out of 1$", run.stdout, re.M)
        check(bool(passed_line) == passes, "%s: the batch %s" % (selection, "failed" if passes else "passed"))
        for line in lines:
            check(re.search("^(.*: )?" + re.escape(line) + "$", run.stdout, re.M),
                  "%s: no line %r in:\n%s" % (selection, line, run.stdout))
        if not any("ran past" in line for line in lines):
            check("ran past" not in run.stdout, "%s: a limit ran out in:\n%s" % (selection, run.stdout))
        sleeper = re.search(r"^(?:.*: )?sleeper (\d+)$", run.stdout, re.M)
        if sleeper:
            left_running([int(sleeper.group(1))], selection)

    interrupted_run(work)

    # A suite labelled long_cases goes a few cases a start, another suite
    # all in one: the cases each batch names.
    long_build = os.path.join(work, "long-build")
    long_out = os.path.join(work, "long-grouped")
    os.makedirs(long_build)
    with open(os.path.join(long_build, "CTestTestfile.cmake"), "w") as f:
        for suite, labels in [("Long", ' LABELS "long_cases;threads"'), ("Short", "")]:
            for number in range(5):
                name = "%s.Case%d" % (suite, number)
                f.write('add_test("%s" "%s" "--gtest_filter=%s")\n' % (name, fixture, name))
                f.write('set_tests_properties("%s" PROPERTIES TIMEOUT "1"%s)\n' % (name, labels))
    subprocess.run([sys.executable, grouped, long_build, long_out], check=True, capture_output=True)
    with open(os.path.join(long_out, "CTestTestfile.cmake")) as f:
        written = f.read()
    batches = {name: re.findall(r'"--case" "(\w+\.\w+)=1"', line)
               for name, line in re.findall(r'^add_test\("([^"]+)" (.*)\)$', written, re.M)}
    check(batches == {"Long[batch_fixture:1]": ["Long.Case%d" % n for n in range(4)],
                      "Long[batch_fixture:2]": ["Long.Case4"],
                      "Short[batch_fixture]": ["Short.Case%d" % n for n in range(5)]},
          "batches of long and other cases: %r" % batches)
    # With no times of its own yet, ctest starts a batch of long cases by
    # its cost, that of a script's case for four.
    costs = {name: (re.findall(r' COST "(\d+)"', rest) or [""])[0]
             for name, rest in re.findall(r'^set_tests_properties\("([^"]+)" PROPERTIES(.*)$', written, re.M)}
    check(costs.get("Long[batch_fixture:1]") == "100" and costs.get("Long[batch_fixture:2]") == "25"
          and not costs.get("Short[batch_fixture]"), "costs of the batches: %r" % costs)

    settings_writer(work)

    # The run's total: the cases seen passing from the batches that passed,
    # the skipped one named with its tree and its reason, the disabled one;
    # a skip no line allows fails the total.
    allowed = os.path.join(work, "allowed-skips.txt")
    for lines, expected, succeeds in [
        ("# why each may skip\n*/Counted.Skips   the fixture's skip\n", "3 1 1\nbuild/Counted.Skips: the fixture's skip\n",
         True),
        ("*/Counted.Passes  another case\nother/Counted.Skips  another tree\n", "3 1 1\n", False),
    ]:
        with open(allowed, "w") as f:
            f.write(lines)
        total = subprocess.run([sys.executable, grouped, "--total", out, allowed], capture_output=True, text=True)
        check(total.stdout == expected, "total %r, expected %r" % (total.stdout, expected))
        check((total.returncode == 0) == succeeds, "total with %r exited %d" % (lines, total.returncode))
        if not succeeds:
            check("grouped-tests: build/Counted.Skips skipped, and %s does not allow it to\n" % allowed
                  == total.stderr, "total's error: %r" % total.stderr)

for failure in failures:
    print("FAILED: " + failure)
sys.exit(1 if failures else 0)
