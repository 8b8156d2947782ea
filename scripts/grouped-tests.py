#!/usr/bin/env python3
"""Writes a CTest file that runs a build tree's GoogleTest cases a suite at a
time: each suite's cases (up to a batch's size) in one start of their test
program, by their exact names, with the properties their own tests have.

Under an emulator a test program takes most of a second to start, against
a few milliseconds for a case: one start per case cost the 32-bit run more
than its cases. Each batch runs through scripts/run-batch.py, which holds
each case to its own time limit and passes the batch only when every case
is seen passing (or skipped) in GoogleTest's own report, and ends every
process the program left. A test that writes the build's settings (it holds
the lock qor_settings) runs, where a mount namespace may be made, on a copy
of its own of them (scripts/private-settings.py) with a reader's one slot,
so that it runs beside the others rather than alone.

usage: grouped-tests.py BUILD_DIR OUT_DIR [ctest selection arguments...]
           writes OUT_DIR/CTestTestfile.cmake; each batch leaves its count
           in OUT_DIR/results when it runs
       grouped-tests.py --total OUT_DIR ALLOWED_SKIPS
           after a passing run of OUT_DIR's tests with ctest's
           --output-junit OUT_DIR/junit.xml: prints "PASSED SKIPPED
           DISABLED", the cases seen passing, those skipped and the
           disabled ones, then a line "TREE/CASE: REASON" for each skipped
           case, TREE being BUILD_DIR's name. Fails, naming it, when a case
           skipped that no line of ALLOWED_SKIPS allows: each line there
           is a shell-style pattern of TREE/CASE and the reason it may
           skip ("#" starts a comment)."""
import fnmatch
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Cases per start: enough that the start no longer counts, few enough that a
# slow suite still spreads over the cores.
BATCH = 16
# Cases per start of a test labelled long_cases (each case seconds long, its
# own processes started): a start costs little beside them, and a suite of
# them runs side by side rather than as one long chain.
LONG_LABEL = "long_cases"
LONG_BATCH = 4
# CTest starts the costliest tests first, and a run with no times of its own
# yet (a fresh clone) knows only this: a batch of long cases is given the
# cost of a script's case (tests/scripts/CMakeLists.txt), so that none starts
# last and runs on alone.
LONG_CASE_COST = 25
# A case's limit when its test sets none: scripts/test.sh's ctest default.
DEFAULT_TIMEOUT = 300.0
# Beyond its cases' limits a batch is given this for its start and exit;
# run-batch.py ends a case past its own limit long before.
START_ALLOWANCE = 60.0
RUN_BATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run-batch.py")
PRIVATE_SETTINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private-settings.py")
# What a test that writes the build's "qor" settings holds (tests/CMakeLists.txt).
SETTINGS = "qor_settings"


def cmake_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$") + '"'


def resource_groups(groups):
    """A test's RESOURCE_GROUPS as ctest's JSON listing gives them, in the
    form the property is set in: "type:slots" a requirement, joined by ","
    within a group and by ";" between groups, a count before a group that
    repeats ("2,type:slots")."""
    written = []
    for group in groups:
        requirements = ["%s:%d" % (r[".type"], r["slots"]) for r in group.get("requirements", [])]
        count = group.get("count", 1)
        written.append(",".join(([str(count)] if count != 1 else []) + requirements))
    return ";".join(written)


def settings_directory(build):
    """The build's QOR_SYSCONFDIR, from its CMake cache."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("QOR_SYSCONFDIR:"):
                return line.split("=", 1)[1].strip()
    sys.exit("grouped-tests: no QOR_SYSCONFDIR in %s/CMakeCache.txt" % build)


def writes_settings(properties):
    return SETTINGS in properties.get("RESOURCE_LOCK", [])


def on_a_private_copy(command, properties, directory):
    """A test that writes the settings, run on a copy of its own of them
    (scripts/private-settings.py): it no longer holds them alone, and it
    claims the one slot a reader does."""
    properties = dict(properties)
    locks = [lock for lock in properties.pop("RESOURCE_LOCK") if lock != SETTINGS]
    if locks:
        properties["RESOURCE_LOCK"] = locks
    properties["RESOURCE_GROUPS"] = [
        dict(group, requirements=[dict(r, slots=1) if r[".type"] == SETTINGS else r
                                  for r in group.get("requirements", [])])
        for group in properties.get("RESOURCE_GROUPS", [])]
    return [sys.executable, PRIVATE_SETTINGS, directory, "--"] + command, properties


def write_tests(build, out, selection):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"] + selection,
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]

    batches = {}  # key -> list of (case, time limit)
    alone = []    # (test, case): a case whose name GoogleTest would read as a pattern
    whole = []    # tests that are not one GoogleTest case
    disabled = 0  # tests ctest disables: DISABLED_ cases and whole tests alike
    for test in tests:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if properties.get("DISABLED"):
            disabled += 1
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
    # The writers run side by side on copies of their own where a mount
    # namespace may be made (root), else one at a time.
    private = None  # the settings directory writers copy, "" when they may not

    def add(name, command, properties):
        nonlocal private
        if writes_settings(properties):
            if private is None:
                check = subprocess.run([sys.executable, PRIVATE_SETTINGS, "--check"], capture_output=True, text=True)
                private = settings_directory(build) if check.returncode == 0 else ""
                if not private:
                    print("grouped-tests: the tests that write the settings run one at a time (%s)" %
                          check.stdout.strip())
            if private:
                command, properties = on_a_private_copy(command, properties, private)
        lines.append("add_test(%s %s)" % (cmake_quote(name), " ".join(cmake_quote(a) for a in command)))
        settings = []
        for key, value in sorted(properties.items()):
            if key == "RESOURCE_GROUPS":
                value = resource_groups(value)
            if isinstance(value, list):
                value = ";".join(str(v) for v in value)
            elif isinstance(value, bool):
                value = "ON" if value else "OFF"
            settings.append("%s %s" % (key, cmake_quote(str(value))))
        if settings:
            lines.append("set_tests_properties(%s PROPERTIES %s)" % (cmake_quote(name), " ".join(settings)))

    def add_batch(name, program, rest, properties, members, option="--case"):
        nonlocal cases, batch_count
        cases += len(members)
        batch_count += 1
        wrapper = [sys.executable, RUN_BATCH, os.path.join(results, "%d.json" % batch_count)]
        for case, limit in members:
            wrapper += [option, "%s=%g" % (case, limit)]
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
        add_batch(test["name"], command[0], rest, properties, [(case, limit)], option="--filter")
    for (program, suite, rest, kept), members in sorted(batches.items()):
        properties = json.loads(kept)
        size = LONG_BATCH if LONG_LABEL in properties.get("LABELS", []) else BATCH
        for first in range(0, len(members), size):
            # A suite whose cases differ in properties, or too many for one
            # batch, is numbered on.
            name = "%s[%s]" % (suite, os.path.basename(program))
            named[name] = named.get(name, 0) + 1
            if named[name] > 1 or len(members) > size:
                name = "%s:%d" % (name[:-1], named[name]) + "]"
            batch = dict(properties)
            if size == LONG_BATCH and "COST" not in batch:
                batch["COST"] = LONG_CASE_COST * len(members[first:first + size])
            add_batch(name, program, json.loads(rest), batch, members[first:first + size])

    with open(os.path.join(out, "CTestTestfile.cmake"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "tests.json"), "w") as f:
        json.dump({"tree": os.path.basename(os.path.abspath(build)), "whole": [test["name"] for test in whole],
                   "disabled": disabled}, f)
    print("grouped-tests: %d cases in %d tests" % (cases, batch_count + len(whole)))


def allowed_skips(path):
    """ALLOWED_SKIPS's lines: (pattern, reason)."""
    allowed = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                pattern, _, reason = line.partition(" ")
                allowed.append((pattern, reason.strip()))
    return allowed


def print_total(out, allowed_file):
    """The cases the batches saw passing, skipping and disabled, with the
    tests kept whole that ctest's report shows passed, skipped or disabled;
    then each skipped case with the reason it may skip."""
    with open(os.path.join(out, "tests.json")) as f:
        tests = json.load(f)
    passed = 0
    disabled = tests["disabled"]
    skipped = []
    results = os.path.join(out, "results")
    for entry in sorted(os.listdir(results)):
        with open(os.path.join(results, entry)) as f:
            counts = json.load(f)
        passed += counts["passed"]
        skipped += counts["skipped"]
        disabled += counts["disabled"]
    whole = set(tests["whole"])
    for case in ElementTree.parse(os.path.join(out, "junit.xml")).getroot().iter("testcase"):
        if case.get("name") not in whole:
            continue
        status = case.get("status")
        if status == "run" and case.find("failure") is None:
            passed += 1
        elif status == "notrun":
            skipped.append(case.get("name"))
        elif status == "disabled":
            disabled += 1
    allowed = allowed_skips(allowed_file)
    print("%d %d %d" % (passed, len(skipped), disabled))
    unexpected = []
    for case in sorted(skipped):
        name = "%s/%s" % (tests["tree"], case)
        reasons = [reason for pattern, reason in allowed if fnmatch.fnmatchcase(name, pattern)]
        if reasons:
            print("%s: %s" % (name, reasons[0]))
        else:
            unexpected.append(name)
    for name in unexpected:
        print("grouped-tests: %s skipped, and %s does not allow it to" % (name, allowed_file), file=sys.stderr)
    if unexpected:
        sys.exit(1)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--total":
        print_total(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3:
        write_tests(sys.argv[1], sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
