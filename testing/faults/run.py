#!/usr/bin/env python3
"""Puts each fault of testing/faults/ into a copy of the tree, one at a time,
and fails unless some test fails for every one.

    run.py [--jobs N] [--scratch DIR] [PATCH...]

A fault is a patch of one hunk in one file, headed by what it is and the
tests that must catch it (one line of them or more):

    Fault: what the fault is, in one line
    Tests: ctest -R 'Driver\\.'          (ctest's arguments, in the copy's build)
    Tests: wine kettochi_windows_tests --gtest_filter='Win32System.*'
                                        (a test program of the copy's Windows
                                        build and its arguments, under wine)
    Tests: node web/test/type.test.mjs  (the page's tests, in the copy's page;
                                        NAME=VALUE before them, their
                                        environment)

The copy (DIR, build/faults/ by default) is the working tree's files, tracked
and untracked but not ignored, kept between runs so that each run builds only
what changed; the working tree itself is never touched. Before any fault, the
tests each fault names must pass in the copy as it is; then each fault is
applied, the copy built, its tests run, and the fault taken out again. A
fault its tests miss, a fault that no longer applies, and one that does not
build are each a failure. A log of each is in DIR/logs/.
"""
import argparse
import filecmp
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TIMEOUT = 300  # seconds a test may run, at most (a fault may make one spin)


class Fault:
    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        header = self.text.split("\ndiff --git ", 1)[0]
        self.what = ""
        self.tests = []
        for line in header.splitlines():
            if line.startswith("Fault:"):
                self.what = line[len("Fault:"):].strip()
            elif line.startswith("Tests:"):
                self.tests.append(tuple(shlex.split(line[len("Tests:"):])))
        files = re.findall(r"^diff --git a/(\S+) b/", self.text, re.M)
        hunks = re.findall(r"^@@ ", self.text, re.M)
        self.file = files[0] if files else "?"
        self.problem = None
        if not self.what:
            self.problem = "no Fault: line"
        elif not self.tests or any(not t or t[0] not in ("ctest", "wine", "node") for t in self.tests):
            self.problem = "no Tests: line of ctest, wine or node"
        elif len(files) != 1 or len(hunks) != 1:
            self.problem = f"{len(hunks)} hunks in {len(files)} files, not one in one"


def run(command, log, cwd, env=None):
    """Runs `command`, its output appended to `log`; true when it passed."""
    with open(log, "a", encoding="utf-8") as out:
        out.write("$ " + " ".join(shlex.quote(c) for c in command) + "\n")
        out.flush()
        done = subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                              env=dict(os.environ, **(env or {})))
        out.write(f"[exit {done.returncode}]\n")
    return done.returncode == 0


def tree_files():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.decode().split("\0")
    return sorted(f for f in listed if f and os.path.isfile(os.path.join(ROOT, f)))


def sync(tree):
    """The copy made the working tree's files again; a file whose bytes are
    the same keeps its time, so that the build redoes only what changed."""
    files = tree_files()
    manifest = os.path.join(tree, ".faults-manifest")
    before = set()
    if os.path.exists(manifest):
        with open(manifest, encoding="utf-8") as f:
            before = set(f.read().split("\0")) - {""}
    for gone in before - set(files):
        try:
            os.remove(os.path.join(tree, gone))
        except FileNotFoundError:
            pass
    for f in files:
        src, dst = os.path.join(ROOT, f), os.path.join(tree, f)
        if os.path.isfile(dst) and filecmp.cmp(src, dst, shallow=False):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if os.path.lexists(dst):
            os.remove(dst)
        shutil.copy2(src, dst)
        os.utime(dst)  # newer than what was built from it
    with open(manifest, "w", encoding="utf-8") as f:
        f.write("\0".join(files))


class Copy:
    def __init__(self, scratch, jobs):
        self.tree = os.path.join(scratch, "tree")
        self.logs = os.path.join(scratch, "logs")
        self.jobs = str(jobs)
        os.makedirs(self.tree, exist_ok=True)
        os.makedirs(self.logs, exist_ok=True)
        self.build_dir = os.path.join(self.tree, "build")

    def build(self, tests, log):
        kinds = {test[0] for test in tests}
        t = self.tree
        ok = True
        if not os.path.exists(os.path.join(self.build_dir, "build.ninja")):
            ok = run(["cmake", "--preset", "release", "-DBUILD_TESTING=ON"], log, t)
        ok = ok and run(["cmake", "--build", "--preset", "release", "-j", self.jobs], log, t)
        if ok and "node" in kinds:
            # What the page's build and its tests take from the native build.
            ok = run(["cmake", "--build", "--preset", "release", "-j", self.jobs, "--target", "page_facts",
                      "session_screens"], log, t)
            modules = os.path.join(t, "web", "node_modules")
            if not os.path.lexists(modules):
                os.symlink(os.path.join(ROOT, "web", "node_modules"), modules)
            wasm = os.path.join(t, "build-wasm")
            if not os.path.exists(os.path.join(wasm, "build.ninja")):
                ok = ok and run(["cmake", "--preset", "wasm"], log, t)
            ok = ok and run(["cmake", "--build", "--preset", "wasm", "-j", self.jobs, "--target", "web-module"], log, t)
            ok = ok and run(["node", "web/tools/build.mjs", "--module", "build-wasm/web-host/kettochi.wasm",
                             "--facts", "build/web-host/page_facts", "--out", "build/web",
                             "--test-out", "build/web-test"], log, t)
        if ok and "wine" in kinds:
            # The Windows host's tests, cross-built and run under wine.
            if not os.path.exists(os.path.join(t, "build-windows", "build.ninja")):
                ok = run(["cmake", "--preset", "windows", "-DBUILD_TESTING=ON"], log, t)
            targets = sorted({test[1] for test in tests if test[0] == "wine" and len(test) > 1})
            ok = ok and run(["cmake", "--build", "--preset", "windows", "-j", self.jobs, "--target", *targets], log, t)
        return ok

    def test(self, tests, log):
        """True when every one of `tests` passed."""
        passed = True
        for t in tests:
            if t[0] == "ctest":
                command = ["ctest", "--test-dir", "build", "--timeout", str(TIMEOUT), "-j", self.jobs,
                           "--output-on-failure", "--no-tests=error", *t[1:]]
                passed = run(command, log, self.tree) and passed
            elif t[0] == "wine":
                command = ["timeout", str(TIMEOUT), "sh", "hosts/windows/wine.sh",
                           os.path.join("build-windows", t[1] + ".exe"), *t[2:]]
                passed = run(command, log, self.tree) and passed
            else:
                # NAME=VALUE before the files: the tests' environment.
                args = list(t[1:])
                env = {"KETTOCHI_BUILD": "build"}
                while args and re.match(r"[A-Z_]+=", args[0]):
                    name, value = args.pop(0).split("=", 1)
                    env[name] = value
                command = ["node", "--test", "--test-reporter=tap", "--test-concurrency=2",
                           f"--test-timeout={TIMEOUT * 1000}", *args]
                start = os.path.getsize(log)
                ran = run(command, log, self.tree, env)
                with open(log, encoding="utf-8", errors="replace") as f:
                    f.seek(start)
                    counts = re.findall(r"^# pass (\d+)$", f.read(), re.M)
                # A name pattern that matches no test passes no test.
                passed = ran and bool(counts) and int(counts[-1]) > 0 and passed
        return passed

    def apply(self, fault, log, reverse=False):
        command = ["git", "apply", "--verbose"] + (["-R"] if reverse else []) + [os.path.abspath(fault.path)]
        return run(command, log, self.tree, {"GIT_CEILING_DIRECTORIES": os.path.dirname(self.tree)})


def failures(log, tree):
    """What failed, from a log: the tests' names, then the first failure's
    place and words."""
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip().replace(tree + "/", "") for line in f]
    named = [m.group(1) for line in lines
             for m in [re.match(r"\s*\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted)\)", line)] if m]
    named += [m.group(1) for line in lines for m in [re.match(r"\[  FAILED  \] (\S+) \(", line)] if m]
    named += [m.group(1) for line in lines for m in [re.match(r"\s*not ok \d+ - (.+)", line)] if m]
    said = []
    for i, line in enumerate(lines):
        if re.search(r": Failure$", line):
            said = [line.strip()] + [l.strip() for l in lines[i + 1:i + 4] if l.strip()]
            break
        if re.match(r"\s*error: ", line) and not said:
            block = line.strip() == "error: |-"
            said = ([] if block else [line.strip()]) + [l.strip() for l in lines[i + 1:i + 4] if l.strip()][:3 if block else 0]
    return (["failed: " + ", ".join(dict.fromkeys(named))] if named else []) + said[:4]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build", "faults"))
    parser.add_argument("patches", nargs="*")
    args = parser.parse_args()
    paths = args.patches or sorted(glob.glob(os.path.join(ROOT, "testing", "faults", "*.patch")))
    faults = [Fault(p) for p in paths]
    bad = [f for f in faults if f.problem]
    for f in bad:
        print(f"{f.name}: {f.problem}")
    if not faults or bad:
        return 1

    copy = Copy(os.path.abspath(args.scratch), args.jobs)
    sync(copy.tree)
    log = os.path.join(copy.logs, "no-fault.log")
    open(log, "w").close()
    started = time.monotonic()
    # The tests must pass without a fault, or a failure would show nothing.
    tests = list(dict.fromkeys(t for f in faults for t in f.tests))
    if not copy.build(tests, log) or not copy.test(tests, log):
        print(f"without a fault the copy does not build or its tests fail: see {log}")
        for line in failures(log, copy.tree):
            print("   ", line)
        return 1
    print(f"without a fault: {len(tests)} test runs pass ({time.monotonic() - started:.0f} s)")

    missed = 0
    for f in faults:
        log = os.path.join(copy.logs, f.name + ".log")
        open(log, "w").close()
        started = time.monotonic()
        if not copy.apply(f, log):
            verdict, missed = "DOES NOT APPLY", missed + 1
        else:
            try:
                if not copy.build(f.tests, log):
                    verdict, missed = "DOES NOT BUILD", missed + 1
                elif copy.test(f.tests, log):
                    verdict, missed = "MISSED", missed + 1
                else:
                    verdict = "caught"
            finally:
                if not copy.apply(f, log, reverse=True):
                    print(f"{f.name}: could not be taken out again; remove {copy.tree}")
                    return 1
        print(f"{f.name}: {verdict} ({time.monotonic() - started:.0f} s) -- {f.what}")
        if verdict == "caught":
            for line in failures(log, copy.tree):
                print("   ", line)
    # The copy built again without the last fault, so that no fault's build
    # is left for the next run to take as current.
    copy.build(tests, os.path.join(copy.logs, "no-fault.log"))
    print(f"{len(faults) - missed} of {len(faults)} faults caught")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
