#!/usr/bin/env python3
"""Runs GoogleTest cases in one start of their test program and passes only
when each of them is seen to pass in GoogleTest's own report, and leaves
nothing of the program running.

usage: run-batch.py RESULT_FILE --case NAME=SECONDS [--case NAME=SECONDS]...
                    -- PROGRAM [ARGS...]
       run-batch.py RESULT_FILE --filter FILTER=SECONDS -- PROGRAM [ARGS...]

PROGRAM runs with ARGS, a filter and a JSON report in a temporary file. With
--case the filter is the cases' names and the batch is those cases; with
--filter it is FILTER, and the batch is every case GoogleTest runs under it,
each held to SECONDS (at least one must run). The output is passed on as it
comes. A case that runs past its own limit (seconds from its "[ RUN      ]"
line to GoogleTest's "[       OK ]", "[  FAILED  ]" or "[  SKIPPED ]" line
naming it, each read only as a whole line) ends the program; outside the
cases (the program's start, set-up between them, its exit) the largest
limit holds. Afterwards every case must stand in the report as completed
without failures, or as skipped, and the program must have exited with 0: a
case that ended the process early, crashed it or never ran leaves no entry
and fails the batch by name, as does a failure at the program's exit (a
leak report, say) after every case passed.

The program runs in a session of its own, and the runner takes in every
process the program's processes leave behind (it is their subreaper, so
that none escapes by leaving the session): once the program has ended,
been ended for its time or the runner is sent SIGINT or SIGTERM, every
process below the runner is killed, so that nothing of the batch runs on
into the next. After a signal the runner then ends by that signal. Each of
its waits has a limit.

RESULT_FILE receives {"passed": N, "skipped": [NAMES], "disabled": D}: the
cases seen passing, those GoogleTest skipped and the disabled ones its
filter selected; a failed batch counts none. Exits 0 when the batch passed,
else 1."""
import ctypes
import json
import os
import re
import selectors
import signal
import subprocess
import sys
import tempfile
import time

# GoogleTest's own lines. A case's name holds no space or comma; a
# parameterised or typed case's end line goes on with its parameter.
RUN_LINE = re.compile(rb"\[ RUN      \] ([^\s,]+)\Z")
END_LINE = re.compile(rb"\[(?: {7}OK |  FAILED  |  SKIPPED )\] ([^\s,]+)"
                      rb"(?:, where (?:GetParam\(\)|TypeParam) = .*)?(?: \(\d+ ms\))?\Z")
OUTSIDE = "(outside any case)"
# For every process below the runner to be gone once killed, and for the
# program's output to close after that.
END_LIMIT = 10.0
PR_SET_CHILD_SUBREAPER = 36


def parse_arguments(argv):
    """The result file, the filter, the limit of each named case (for
    --filter: of no case), the limit of any case the filter selects (for
    --case: None) and the command."""
    result_file = argv[0]
    limits = {}  # case -> seconds, in the order given
    case_filter = None
    index = 1
    while index < len(argv) and argv[index] != "--":
        if argv[index] not in ("--case", "--filter") or index + 1 >= len(argv):
            sys.exit("run-batch: unexpected argument %r" % argv[index])
        name, _, seconds = argv[index + 1].rpartition("=")
        if argv[index] == "--filter":
            case_filter = (name, float(seconds))
        else:
            limits[name] = float(seconds)
        index += 2
    command = argv[index + 1:]
    if bool(limits) == bool(case_filter) or not command:
        sys.exit(__doc__)
    if case_filter:
        return result_file, case_filter[0], limits, case_filter[1], command
    return result_file, ":".join(limits), limits, None, command


def processes_below_runner():
    """The processes below this one, from /proc's parent numbers."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # "PID (NAME) STATE PARENT ...": the name may hold anything.
        parent = int(stat[stat.rindex(b")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found = []
    todo = [os.getpid()]
    while todo:
        for pid in children.get(todo.pop(), []):
            found.append(pid)
            todo.append(pid)
    return found


class Batch:
    """The program's run: its output passed on and read line by line, its
    cases held to their limits, and every process below the runner
    collected as it ends."""

    def __init__(self, command, limits, filter_limit):
        self.limits = limits
        self.filter_limit = filter_limit
        self.outside = filter_limit or max(limits.values())
        self.running = None
        self.started = []
        self.overrun = None
        self.interrupted = None
        self.status = None
        self.deadline = time.monotonic() + self.outside
        self.wakeups, wakeup_writer = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        for number in (signal.SIGCHLD, signal.SIGINT, signal.SIGTERM):
            signal.signal(number, lambda *_: None)
        # Each signal writes its number there, which wakes the wait.
        signal.set_wakeup_fd(wakeup_writer)
        self.child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      start_new_session=True)

    def limit_of(self, case):
        return self.filter_limit or self.limits.get(case)

    def read_line(self, line):
        started = RUN_LINE.match(line)
        ended = END_LINE.match(line)
        if started and self.limit_of(started.group(1).decode(errors="replace")):
            self.running = started.group(1).decode(errors="replace")
            self.started.append(self.running)
            self.deadline = time.monotonic() + self.limit_of(self.running)
        elif ended and self.running == ended.group(1).decode(errors="replace"):
            self.running = None
            self.deadline = time.monotonic() + self.outside

    def collect(self):
        """Reaps whatever below the runner has ended, the program among
        them; whether a child is left."""
        while True:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return False
            if pid == 0:
                return True
            if pid == self.child.pid:
                self.child.returncode = self.status = os.waitstatus_to_exitcode(status)

    def read_signals(self):
        try:
            numbers = os.read(self.wakeups, 4096)
        except BlockingIOError:
            numbers = b""
        for number in numbers:
            if number in (signal.SIGINT, signal.SIGTERM) and self.interrupted is None:
                self.interrupted = signal.Signals(number)
        self.collect()

    def end_everything(self):
        """Kills every process below the runner and collects them; the
        processes still there after END_LIMIT."""
        deadline = time.monotonic() + END_LIMIT
        while True:
            left = processes_below_runner()
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if not self.collect():
                return []
            if time.monotonic() >= deadline:
                return left
            time.sleep(0.01)

    def run(self):
        """Passes the program's output on until it closes and the program
        has exited; ends the program and all below the runner at the
        first of: the program has exited (what it left may hold the
        output), a limit has passed, the runner is interrupted. Returns
        the processes that could not be ended."""
        out = sys.stdout.buffer
        output = self.child.stdout.fileno()
        pending = b""
        ending = False
        with selectors.DefaultSelector() as selector:
            selector.register(output, selectors.EVENT_READ)
            selector.register(self.wakeups, selectors.EVENT_READ)
            while output in selector.get_map() or self.status is None:
                left = self.deadline - time.monotonic()
                if ending and left <= 0:
                    break
                # What the program wrote is read before its time is judged:
                # a line written within the limit counts, however late this
                # process gets its turn to read it.
                for key, _ in selector.select(timeout=max(left, 0)):
                    if key.fd == self.wakeups:
                        self.read_signals()
                        continue
                    chunk = os.read(output, 65536)
                    if not chunk:
                        selector.unregister(output)
                        lines = [pending]
                    else:
                        out.write(chunk)
                        out.flush()
                        *lines, pending = (pending + chunk).split(b"\n")
                    for line in lines:
                        if not ending:
                            self.read_line(line)
                if not ending and time.monotonic() >= self.deadline:
                    self.overrun = self.running or OUTSIDE
                if not ending and (self.overrun or self.interrupted or self.status is not None):
                    ending = True
                    left_running = self.end_everything()
                    if left_running:
                        return left_running
                    # What the program wrote before it ended is still read.
                    self.deadline = time.monotonic() + END_LIMIT
        return self.end_everything()


def reported_cases(report_file):
    """The cases of GoogleTest's JSON report: full name -> "passed",
    "skipped", "disabled" or "failed"; empty when there is no report."""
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
            elif case.get("status") == "NOTRUN" and case.get("result") == "SUPPRESSED":
                outcomes[name] = "disabled"
            else:
                outcomes[name] = "failed"
    return outcomes


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("run-batch: cannot take in the processes the program leaves: "
                 + os.strerror(ctypes.get_errno()))


def main():
    result_file, case_filter, limits, filter_limit, command = parse_arguments(sys.argv[1:])
    become_subreaper()
    with tempfile.TemporaryDirectory(prefix="run-batch.") as scratch:
        report_file = os.path.join(scratch, "report.json")
        batch = Batch(command + ["--gtest_color=no", "--gtest_filter=" + case_filter,
                                 "--gtest_output=json:" + report_file], limits, filter_limit)
        left = batch.run()
        outcomes = reported_cases(report_file)

    cases = list(limits)
    if filter_limit:
        cases = list(outcomes) + [c for c in batch.started if c not in outcomes]
    problems = []
    if batch.interrupted is not None:
        problems.append("interrupted by %s: the program was ended" % batch.interrupted.name)
    elif batch.overrun is not None:
        problems.append("%s ran past its time limit (%g s) and the program was ended"
                        % (batch.overrun, batch.limit_of(batch.overrun) or batch.outside))
    elif batch.status is None:
        problems.append("the program did not end")
    elif batch.status < 0:
        problems.append("the program was ended by signal %d" % -batch.status)
    elif batch.status != 0:
        problems.append("the program exited with status %d" % batch.status)
    if left:
        problems.append("processes of the program could not be ended: %s" % " ".join(map(str, left)))
    if filter_limit and not cases:
        problems.append("no case ran under the filter %s" % case_filter)
    for case in cases:
        outcome = outcomes.get(case)
        if outcome is None:
            problems.append("%s never reported its end" % case)
        elif outcome == "failed":
            problems.append("%s failed" % case)

    passed = [c for c in cases if outcomes.get(c) == "passed"]
    skipped = [c for c in cases if outcomes.get(c) == "skipped"]
    disabled = [c for c in cases if outcomes.get(c) == "disabled"]
    with open(result_file, "w") as f:
        if problems:
            json.dump({"passed": 0, "skipped": [], "disabled": 0}, f)
        else:
            json.dump({"passed": len(passed), "skipped": skipped, "disabled": len(disabled)}, f)
    for problem in problems:
        print("run-batch: " + problem)
    if batch.interrupted is not None:
        sys.stdout.flush()
        signal.signal(batch.interrupted, signal.SIG_DFL)
        os.kill(os.getpid(), batch.interrupted)
    if problems:
        return 1
    print("run-batch: %d passed, %d skipped" % (len(passed), len(skipped)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
