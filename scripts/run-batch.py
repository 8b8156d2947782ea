#!/usr/bin/env python3
"""Runs GoogleTest cases in one start of their test program and passes only
when each of them is seen to pass in GoogleTest's own report.

usage: run-batch.py RESULT_FILE [--filter FILTER] [--case NAME=SECONDS]...
                    -- PROGRAM [ARGS...]

PROGRAM runs with ARGS, a filter (FILTER, or by default the given cases'
names) and a JSON report in a temporary file. The output is passed on as it comes. A case that
runs past its own limit (seconds from its "[ RUN      ]" line) ends the
program; outside the cases (the program's start, set-up between them, its
exit) the largest limit holds. Afterwards every case must stand in the
report as completed without failures, or as skipped, and the program must
have exited with 0: a case that ended the process early, crashed it or
never ran leaves no entry and fails the batch by name, as does a failure at
the program's exit (a leak report, say) after every case passed.

RESULT_FILE receives {"passed": N, "skipped": M}, the cases seen passing and
those GoogleTest skipped, for the run's total; it is written on failure too.
Exits 0 when the batch passed, else 1."""
import json
import os
import re
import selectors
import signal
import subprocess
import sys
import tempfile
import time

RUN_LINE = re.compile(rb"\[ RUN      \] (\S+)")
END_LINE = re.compile(rb"\[ {7}OK \] (\S+)|\[  FAILED  \] (\S+) \(|\[  SKIPPED \] (\S+)")


def parse_arguments(argv):
    result_file = argv[0]
    limits = {}  # case -> seconds, in the order given
    case_filter = None
    index = 1
    while index < len(argv) and argv[index] != "--":
        if argv[index] not in ("--case", "--filter") or index + 1 >= len(argv):
            sys.exit("run-batch: unexpected argument %r" % argv[index])
        if argv[index] == "--filter":
            case_filter = argv[index + 1]
        else:
            name, _, seconds = argv[index + 1].rpartition("=")
            limits[name] = float(seconds)
        index += 2
    command = argv[index + 1:]
    if not limits or not command:
        sys.exit(__doc__)
    return result_file, case_filter or ":".join(limits), limits, command


def run_watched(command, limits):
    """Runs command, passing its output on, and ends it (with everything it
    started) when a case or the time outside the cases runs past its limit.
    Returns the exit status and the case that ran out of time, if one did."""
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)
    outside = max(limits.values())
    running = None
    deadline = time.monotonic() + outside
    overrun = None
    pending = b""
    out = sys.stdout.buffer
    with selectors.DefaultSelector() as selector:
        selector.register(child.stdout, selectors.EVENT_READ)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                overrun = running or "(outside any case)"
                os.killpg(child.pid, signal.SIGKILL)
                break
            if not selector.select(timeout=min(left, 1.0)):
                # A process the program started may hold its output open
                # after the program itself has ended.
                if child.poll() is not None:
                    break
                continue
            chunk = os.read(child.stdout.fileno(), 65536)
            if not chunk:
                break
            out.write(chunk)
            out.flush()
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                started = RUN_LINE.search(line)
                if started:
                    running = started.group(1).decode(errors="replace")
                    deadline = time.monotonic() + limits.get(running, outside)
                elif running and END_LINE.search(line):
                    running = None
                    deadline = time.monotonic() + outside
    status = child.wait()
    if overrun is not None:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return status, overrun


def reported_cases(report_file):
    """The cases of GoogleTest's JSON report: full name -> "passed",
    "skipped" or "failed"; empty when there is no report."""
    try:
        with open(report_file, encoding="utf-8", errors="replace") as f:
            report = json.load(f)
    except (OSError, ValueError):
        return {}
    outcomes = {}
    for suite in report.get("testsuites", []):
        for case in suite.get("testsuite", []):
            name = "%s.%s" % (suite.get("name", ""), case.get("name", ""))
            if case.get("failures"):
                outcomes[name] = "failed"
            elif case.get("result") == "SKIPPED":
                outcomes[name] = "skipped"
            elif case.get("status") == "RUN" and case.get("result") == "COMPLETED":
                outcomes[name] = "passed"
            else:
                outcomes[name] = "failed"
    return outcomes


def main():
    result_file, case_filter, limits, command = parse_arguments(sys.argv[1:])
    with tempfile.TemporaryDirectory(prefix="run-batch.") as scratch:
        report_file = os.path.join(scratch, "report.json")
        status, overrun = run_watched(
            command + ["--gtest_filter=" + case_filter, "--gtest_output=json:" + report_file], limits)
        outcomes = reported_cases(report_file)

    passed = [c for c in limits if outcomes.get(c) == "passed"]
    skipped = [c for c in limits if outcomes.get(c) == "skipped"]
    problems = []
    if overrun is not None:
        problems.append("%s ran past its time limit (%g s) and the program was ended"
                        % (overrun, limits.get(overrun, max(limits.values()))))
    elif status != 0:
        problems.append("the program exited with status %d" % status)
    for case in limits:
        outcome = outcomes.get(case)
        if outcome is None:
            problems.append("%s never reported its end" % case)
        elif outcome == "failed":
            problems.append("%s failed" % case)

    with open(result_file, "w") as f:
        json.dump({"passed": len(passed) if not problems else 0, "skipped": len(skipped)}, f)
    for problem in problems:
        print("run-batch: " + problem)
    if problems:
        return 1
    print("run-batch: %d passed, %d skipped" % (len(passed), len(skipped)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
