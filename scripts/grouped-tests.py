#!/usr/bin/env python3
"""Writes a CTest file that runs a build tree's GoogleTest cases a suite at a
time: each suite's cases (up to a batch's size) in one start of their test
program, by their exact names, with the properties their own tests have.

Under an emulator a test program takes most of a second to start, against
a few milliseconds for a case: one start per case cost the 32-bit run more
than its cases. Every case still runs, and a failing one is named in its
batch's output; a case GoogleTest skips passes in its batch.

usage: grouped-tests.py BUILD_DIR OUT_DIR [ctest selection arguments...]
Writes OUT_DIR/CTestTestfile.cmake and OUT_DIR/cases (how many cases the
batches hold, with the tests kept whole)."""
import json
import os
import subprocess
import sys

# Cases per start: enough that the start no longer counts, few enough that a
# slow suite still spreads over the cores.
BATCH = 16
DEFAULT_TIMEOUT = 300.0


def cmake_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$") + '"'


def main():
    build, out = sys.argv[1], sys.argv[2]
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"] + sys.argv[3:],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]

    batches = {}  # key -> list of (filter name, properties)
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
        # A name GoogleTest's filter would read as a pattern ("-" starts the
        # names to leave out) runs alone, as its own test says.
        if any(c in case for c in "-*?:"):
            whole.append(test)
            continue
        suite = case.split(".", 1)[0]
        rest = [a for a in command[1:] if not a.startswith("--gtest_filter=")]
        kept = {k: v for k, v in properties.items() if k not in ("TIMEOUT", "SKIP_REGULAR_EXPRESSION")}
        key = (command[0], suite, json.dumps(rest), json.dumps(kept, sort_keys=True))
        batches.setdefault(key, []).append((case, properties.get("TIMEOUT", DEFAULT_TIMEOUT)))

    lines = []
    cases = 0
    added = 0
    named = {}  # batch name -> how many have it

    def add(name, command, properties):
        nonlocal added
        added += 1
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

    for test in whole:
        cases += 1
        add(test["name"], test["command"], {p["name"]: p["value"] for p in test.get("properties", [])})
    for (program, suite, rest, kept), members in sorted(batches.items()):
        properties = json.loads(kept)
        for first in range(0, len(members), BATCH):
            part = members[first:first + BATCH]
            cases += len(part)
            # A suite whose cases differ in properties, or too many for one
            # batch, is numbered on.
            name = "%s[%s]" % (suite, os.path.basename(program))
            named[name] = named.get(name, 0) + 1
            if named[name] > 1 or len(members) > BATCH:
                name = "%s:%d" % (name[:-1], named[name]) + "]"
            batch = dict(properties)
            batch["TIMEOUT"] = min(sum(t for _, t in part), 3600.0)
            add(name, [program, "--gtest_filter=" + ":".join(c for c, _ in part)] + json.loads(rest), batch)

    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "CTestTestfile.cmake"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "cases"), "w") as f:
        f.write("%d\n" % cases)
    print("grouped-tests: %d cases in %d tests" % (cases, added))


if __name__ == "__main__":
    main()
