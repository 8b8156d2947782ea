#!/usr/bin/env python3
"""scripts/grouped-tests.py and scripts/run-batch.py on a small test
program: a batch passes only on what each of its cases reported.

usage: batch_runner_test.py SOURCE_DIR FIXTURE_PROGRAM"""
import json
import os
import re
import subprocess
import sys
import tempfile

source, fixture = sys.argv[1], sys.argv[2]
grouped = os.path.join(source, "scripts", "grouped-tests.py")

# What gtest_discover_tests would write for the fixture's cases, with the
# limit the overrunning case's test gives it.
CASES = {
    "EarlyExit.Passes": None,
    "EarlyExit.EndsTheProcess": None,
    "EarlyExit.FailsAfterIt": None,
    "Overrun.Passes": None,
    "Overrun.RunsPastItsLimit": 1,
    "Counted.Passes": None,
    "Counted.Skips": None,
}

# Each batch: whether it passes, and the lines its output must hold.
EXPECTED = {
    "EarlyExit": (False, ["run-batch: EarlyExit.EndsTheProcess never reported its end",
                          "run-batch: EarlyExit.FailsAfterIt never reported its end"]),
    "Overrun": (False, ["run-batch: Overrun.RunsPastItsLimit ran past its time limit (1 s)"]),
    "Counted": (True, ["run-batch: 1 passed, 1 skipped"]),
}

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


with tempfile.TemporaryDirectory() as work:
    build = os.path.join(work, "build")
    out = os.path.join(work, "grouped")
    os.makedirs(build)
    with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
        for case, limit in CASES.items():
            f.write('add_test("%s" "%s" "--gtest_filter=%s")\n'
                    % (case, fixture, case))
            properties = 'SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]"'
            if limit is not None:
                properties += ' TIMEOUT "%d"' % limit
            f.write('set_tests_properties("%s" PROPERTIES %s)\n' % (case, properties))
    subprocess.run([sys.executable, grouped, build, out], check=True)

    for suite, (passes, lines) in EXPECTED.items():
        run = subprocess.run(["ctest", "--test-dir", out, "-R", "^%s\\[" % suite, "--output-on-failure",
                              "--output-junit", os.path.join(out, "junit.xml"), "-V"],
                             capture_output=True, text=True)
        passed_line = re.search(r"^100% tests passed, 0 tests failed out of 1$", run.stdout, re.M)
        check(bool(passed_line) == passes, "%s: the batch %s" % (suite, "failed" if passes else "passed"))
        for line in lines:
            check(line in run.stdout, "%s: no line %r in:\n%s" % (suite, line, run.stdout))

    # The run's total: the cases seen passing, and the skipped one apart,
    # from the batch that passed; a failed batch counts none of its cases.
    total = subprocess.run([sys.executable, grouped, "--total", out], check=True, capture_output=True,
                           text=True).stdout.split()
    check(total == ["1", "1"], "total %r, expected 1 passed and 1 skipped" % total)

for failure in failures:
    print("FAILED: " + failure)
sys.exit(1 if failures else 0)
