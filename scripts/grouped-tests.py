#!/usr/bin/env python3
"""Writes a CTest file that runs a build tree's GoogleTest cases a suite at a
time: each suite's cases (up to a batch's size) in one start of their test
program, by their exact names, with the properties their own tests have.

Under an emulator a test program takes most of a second to start, against
a few milliseconds for a case: one start per case cost the 32-bit run more
than its cases. Each batch runs through scripts/run-batch.py, which holds
each case to its own time limit and passes the batch only when every case
is seen passing (or skipped) in GoogleTest's own report.

usage: grouped-tests.py BUILD_DIR OUT_DIR [ctest selection arguments...]
           writes OUT_DIR/CTestTestfile.cmake; each batch leaves its count
           in OUT_DIR/results when it runs
       grouped-tests.py --total OUT_DIR
           after a passing run of OUT_DIR's tests with ctest's
           --output-junit OUT_DIR/junit.xml: prints "PASSED SKIPPED", the
           cases seen passing and those skipped"""
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Cases per start: enough that the start no longer counts, few enough that a
# slow suite still spreads over the cores.
BATCH = 16
# A case's limit when its test sets none: scripts/test.sh's ctest default.
DEFAULT_TIMEOUT = 300.0
# Beyond its cases' limits a batch is given this for its start and exit;
# run-batch.py ends a case past its own limit long before.
START_ALLOWANCE = 60.0
RUN_BATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run-batch.py")


def cmake_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$") + '"'


def write_tests(build, out, selection):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"] + selection,
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]

    batches = {}  # key -> list of (case, time limit)
    alone = []    # (test, case): a case whose name GoogleTest would read as a pattern
    whole = []    # tests that are not one GoogleTest case
    for test in tests:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if properties.get("DISABLED"):
            continue
        command = test.get("command", [])
        filters = [a for a in command if a.startswith("--gtest_filter=")]
        if not filters:
            whole.append(test)
            continue
        case = filters[0][len("--gtest_filter="):]
        if any(c in case for c in "-*?:"):
            alone.append((test, case))
            continue
        suite = case.split(".", 1)[0]
        rest = [a for a in command[1:] if not a.startswith("--gtest_filter=")]
        kept = {k: v for k, v in properties.items() if k not in ("TIMEOUT", "SKIP_REGULAR_EXPRESSION")}
        key = (command[0], suite, json.dumps(rest), json.dumps(kept, sort_keys=True))
        batches.setdefault(key, []).append((case, float(properties.get("TIMEOUT", DEFAULT_TIMEOUT))))

    # Absolute: each test runs in a working directory of its own.
    results = os.path.abspath(os.path.join(out, "results"))
    shutil.rmtree(results, ignore_errors=True)
    os.makedirs(results)
    lines = []
    cases = 0
    batch_count = 0
    named = {}  # batch name -> how many have it

    def add(name, command, properties):
        lines.append("add_test(%s %s)" % (cmake_quote(name), " ".join(cmake_quote(a) for a in command)))
        settings = []
        for key, value in sorted(properties.items()):
            if isinstance(value, list):
                value = ";".join(str(v) for v in value)
            elif isinstance(value, bool):
                value = "ON" if value else "OFF"
            settings.append("%s %s" % (key, cmake_quote(str(value))))
        if settings:
            lines.append("set_tests_properties(%s PROPERTIES %s)" % (cmake_quote(name), " ".join(settings)))

    def add_batch(name, program, rest, properties, members, case_filter=None):
        nonlocal cases, batch_count
        cases += len(members)
        batch_count += 1
        wrapper = [sys.executable, RUN_BATCH, os.path.join(results, "%d.json" % batch_count)]
        if case_filter is not None:
            wrapper += ["--filter", case_filter]
        for case, limit in members:
            wrapper += ["--case", "%s=%g" % (case, limit)]
        batch = dict(properties)
        batch.pop("SKIP_REGULAR_EXPRESSION", None)
        batch["TIMEOUT"] = sum(limit for _, limit in members) + START_ALLOWANCE
        add(name, wrapper + ["--", program] + rest, batch)

    for test in whole:
        cases += 1
        add(test["name"], test["command"], {p["name"]: p["value"] for p in test.get("properties", [])})
    # Such a case runs alone, under the filter its own test gives it.
    for test, case in alone:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        command = test["command"]
        rest = [a for a in command[1:] if not a.startswith("--gtest_filter=")]
        limit = float(properties.get("TIMEOUT", DEFAULT_TIMEOUT))
        add_batch(test["name"], command[0], rest, properties, [(case, limit)], case_filter=case)
    for (program, suite, rest, kept), members in sorted(batches.items()):
        for first in range(0, len(members), BATCH):
            # A suite whose cases differ in properties, or too many for one
            # batch, is numbered on.
            name = "%s[%s]" % (suite, os.path.basename(program))
            named[name] = named.get(name, 0) + 1
            if named[name] > 1 or len(members) > BATCH:
                name = "%s:%d" % (name[:-1], named[name]) + "]"
            add_batch(name, program, json.loads(rest), json.loads(kept), members[first:first + BATCH])

    with open(os.path.join(out, "CTestTestfile.cmake"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "whole.json"), "w") as f:
        json.dump([test["name"] for test in whole], f)
    print("grouped-tests: %d cases in %d tests" % (cases, batch_count + len(whole)))


def print_total(out):
    """The cases the batches saw passing and skipping, with the tests kept
    whole that ctest's report shows passed or skipped."""
    passed = skipped = 0
    results = os.path.join(out, "results")
    for entry in os.listdir(results):
        with open(os.path.join(results, entry)) as f:
            counts = json.load(f)
        passed += counts["passed"]
        skipped += counts["skipped"]
    with open(os.path.join(out, "whole.json")) as f:
        whole = set(json.load(f))
    for case in ElementTree.parse(os.path.join(out, "junit.xml")).getroot().iter("testcase"):
        if case.get("name") not in whole:
            continue
        status = case.get("status")
        if status == "run" and case.find("failure") is None:
            passed += 1
        elif status in ("notrun", "disabled"):
            skipped += 1
    print("%d %d" % (passed, skipped))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--total":
        print_total(sys.argv[2])
    elif len(sys.argv) >= 3:
        write_tests(sys.argv[1], sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
