#!/usr/bin/env python3
"""Runs every benchmark and prints the figures; nothing here passes or fails.

    python3 bench/run.py BUILD_DIR [--binary PATH] [--repetitions N] [--runs N] [--quick]

BUILD_DIR is a build configured with -DKETTOCHI_BENCH=ON (make bench uses
build-bench). In-process figures come from BUILD_DIR/bench/kettochi_bench
(Google Benchmark); the process figures run the real binary, by default
BUILD_DIR/kettochi, with LANG=C.UTF-8. Everything is also written to
BUILD_DIR/bench/figures.json. The typewriter's pause and the key script of a
whole session are the program's own (BUILD_DIR/session_stream --facts).
--quick runs each figure a few times only: a check that every benchmark
still runs, not figures to quote.

The machine may be shared and busy: timings are medians of repetitions run
side by side, interleaved in one run, and ratios are taken between those.
"""

import argparse
import json
import math
import os
import platform
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import termios
import fcntl
import time

PAUSE_S = None  # the typewriter's pause after each pair, in seconds: the program's (main() reads it)
HOSTS = ("utf8", "sjis", "eucjp")  # the host encodings, as bench/bench.cc names them
TRANSITIONS = 10_000


def percentile(values, p):
    """Nearest-rank percentile."""
    s = sorted(values)
    return s[max(0, math.ceil(p / 100 * len(s)) - 1)]


def machine(build):
    cpu = "unknown"
    with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    compiler = "unknown"
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    path = line.split("=", 1)[1].strip()
                    out = subprocess.run([path, "--version"], capture_output=True, text=True).stdout
                    compiler = f"{path}: {out.splitlines()[0]}"
                    break
    except OSError:
        pass
    return {
        "nproc": int(subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip() or 0),
        "cpu": cpu,
        "compiler": compiler,
        "kernel": platform.release(),
        "loadavg": os.getloadavg(),
    }


def session_facts(tool, keys):
    out = subprocess.run([tool], input=keys, capture_output=True, check=True).stdout
    return json.loads(out)


# In-process ------------------------------------------------------------------

def in_process(build, repetitions, min_time=0.1):
    exe = os.path.join(build, "bench", "kettochi_bench")
    out_json = os.path.join(build, "bench", "benchmark.json")
    cmd = [exe, f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
           "--benchmark_report_aggregates_only=true", f"--benchmark_min_time={min_time}",
           f"--benchmark_out={out_json}", "--benchmark_out_format=json"]
    print("$ " + shown(*cmd), flush=True)
    subprocess.run(cmd, check=True)
    with open(out_json, encoding="utf-8") as f:
        data = json.load(f)
    medians = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
    cvs = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "cv"}
    for name, b in medians.items():
        if b.get("error_occurred"):
            raise SystemExit(f"{name}: {b.get('error_message')}")
    s = medians["BM_Session"]
    hosts = {}
    for host in HOSTS:
        u = medians[f"BM_SessionTranslated/{host}"]
        layer, iconv = medians[f"BM_Translation/{host}"], medians[f"BM_Iconv/{host}"]
        paired, whole = (medians[f"BM_TranslationVsIconv/{host}/whole:{w}"] for w in (0, 1))
        hosts[host] = {
            "session_us": u["real_time"],
            "allocs_per_screen": u["allocs_per_screen"],
            "layer_bytes_per_s": layer["bytes_per_second"],
            "iconv_bytes_per_s": iconv["bytes_per_second"],
            "layer_over_iconv_separate": layer["bytes_per_second"] / iconv["bytes_per_second"],
            "layer_over_iconv": paired["layer_over_iconv"],
            "layer_over_iconv_cv": cvs[f"BM_TranslationVsIconv/{host}/whole:0"]["layer_over_iconv"],
            "paired_layer_us": paired["layer_us"],
            "paired_iconv_us": paired["iconv_us"],
            "whole_layer_over_iconv": whole["layer_over_iconv"],
            "whole_layer_us": whole["layer_us"],
            "whole_iconv_us": whole["iconv_us"],
            "layer_host_bytes": layer["host_bytes"],
            "iconv_host_bytes": iconv["host_bytes"],
            "iconv_skipped_bytes": iconv["skipped_bytes"],
        }
    return {
        "command": shown(*cmd),
        "repetitions": repetitions,
        "session_us": s["real_time"],
        "session_cv": cvs["BM_Session"]["real_time"],
        "screens": s["screens"],
        "pauses": s["pauses"],
        "console_bytes": s["console_bytes"],
        "writes": s["writes"],
        "allocs_per_screen": s["allocs_per_screen"],
        "alloc_probe": s["alloc_probe"],
        "hosts": hosts,
        "sleep_pause_us": medians["BM_Pause/real_time"]["real_time"],
    }


# The real binary over a pipe -------------------------------------------------

def shown(*argv):
    """A command as run from the current directory, for the record."""
    def rel(a):
        if "=" in a:
            flag, value = a.split("=", 1)
            return f"{flag}={rel(value)}"
        return os.path.relpath(a) if os.path.isabs(a) and not a.startswith(("/dev/", "/bin/")) else a
    return " ".join(rel(a) for a in argv)


def measured(launcher, keys_file, program, env):
    out = subprocess.run([launcher, keys_file, os.devnull, program], env=env, capture_output=True,
                         text=True, check=True).stdout
    r = json.loads(out)
    if r["exit"] != 0:
        raise SystemExit(f"{program} ended with exit {r['exit']}, signal {r['signal']}")
    return r


def write_keys(path, keys):
    with open(path, "wb") as f:
        f.write(keys)
    return path


def real_session(build, binary, env, runs, full_keys, pauses):
    launcher = os.path.join(build, "bench", "kettochi_measure")
    keys_file = write_keys(os.path.join(build, "bench", "full-session.keys"), full_keys)
    nominal = pauses * PAUSE_S
    results = []
    for i in range(runs):
        r = measured(launcher, keys_file, binary, env)
        results.append(r)
        print(f"  full session {i + 1}/{runs}: wall {r['wall_s']:.3f} s for {nominal:.2f} s of pauses,"
              f" user+sys {r['user_s'] + r['sys_s']:.3f} s, peak RSS {r['maxrss_kib']} KiB", flush=True)
    ratios = [r["wall_s"] / nominal for r in results]
    cpu = [(r["user_s"] + r["sys_s"]) / r["wall_s"] for r in results]
    return {
        "command": "LANG=C.UTF-8 " + shown(launcher, keys_file, os.devnull, binary),
        "runs": runs,
        "nominal_pause_s": nominal,
        "wall_s_median": statistics.median(r["wall_s"] for r in results),
        "wall_over_pauses_median": statistics.median(ratios),
        "wall_over_pauses_max": max(ratios),
        "excess_per_pause_us_median": statistics.median((r["wall_s"] - nominal) / pauses * 1e6 for r in results),
        "cpu_share_median": statistics.median(cpu),
        "cpu_share_max": max(cpu),
        "maxrss_kib_median": statistics.median(r["maxrss_kib"] for r in results),
        "maxrss_kib_max": max(r["maxrss_kib"] for r in results),
    }


def rss_growth(build, binary, env, runs, facts_tool):
    launcher = os.path.join(build, "bench", "kettochi_measure")
    # Each "x" redraws the main menu (with the bell); "3" goes to the essay
    # and "z" back: one screen transition per key, none of them typed.
    unit = b"x3z"
    long_keys = unit * (TRANSITIONS // len(unit)) + unit[: TRANSITIONS % len(unit)]
    short_keys = unit
    out = {}
    for name, keys in (("short", short_keys), ("long", long_keys)):
        facts = session_facts(facts_tool, keys)
        if facts["pauses"] != 0 or facts["keys_used"] != len(keys):
            raise SystemExit(f"the {name} transition script does not do what it should: {facts}")
        keys_file = write_keys(os.path.join(build, "bench", f"transitions-{name}.keys"), keys)
        rs = [measured(launcher, keys_file, binary, env) for _ in range(runs)]
        out[name] = {
            "transitions": facts["screens"] - 1,  # the last menu meets the end of input
            "maxrss_kib_median": statistics.median(r["maxrss_kib"] for r in rs),
            "maxrss_kib_range": [min(r["maxrss_kib"] for r in rs), max(r["maxrss_kib"] for r in rs)],
            "wall_s_median": statistics.median(r["wall_s"] for r in rs),
            "command": "LANG=C.UTF-8 " + shown(launcher, keys_file, os.devnull, binary),
        }
    floor = measured(launcher, write_keys(os.path.join(build, "bench", "empty.keys"), b""), "/bin/true", env)
    out["growth_kib"] = out["long"]["maxrss_kib_median"] - out["short"]["maxrss_kib_median"]
    out["launcher_floor_kib"] = floor["maxrss_kib"]
    out["transitions_per_s"] = out["long"]["transitions"] / out["long"]["wall_s_median"]
    return out


# The real binary on a pseudo-terminal ---------------------------------------

class PtyRun:
    """The binary on a new pseudo-terminal, its controlling terminal, 80 by 25."""

    def __init__(self, argv, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        name = os.ttyname(slave)
        actions = [(os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1),
                   (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
        self.started = time.perf_counter_ns()
        self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        self.slave = slave  # kept open so that reads never see the terminal hung up

    def read_chunks(self, quiet_s, first_timeout_s=5.0):
        """Chunks as they arrive, each with its time, until `quiet_s` passes with none."""
        chunks = []
        deadline = first_timeout_s
        while True:
            ready, _, _ = select.select([self.master], [], [], deadline)
            if not ready:
                return chunks
            data = os.read(self.master, 65536)
            chunks.append((time.perf_counter_ns(), data))
            deadline = quiet_s

    def end(self):
        os.kill(self.pid, signal.SIGTERM)
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    if os.read(self.master, 65536):
                        continue
                except OSError:
                    pass
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
        os.close(self.master)
        os.close(self.slave)


LANGS = (("utf8", "C.UTF-8"), ("sjis", "ja_JP.SJIS"), ("eucjp", "ja_JP.eucJP"))


def vm_hwm_kib(pid):
    """The process's own peak resident memory (VmHWM), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def pty_session(argv, env, keys):
    """argv on a new pty with `keys` typed ahead, read to its end: wall time
    from spawn to its last byte read, user+sys time, its peak VmHWM as
    sampled while it ran."""
    run = PtyRun(argv, env)
    if keys:
        # Typed once the program has made the terminal raw: its first bytes.
        select.select([run.master], [], [], 5.0)
        os.write(run.master, keys)
    peak = 0
    end = time.perf_counter_ns()
    while True:
        ready, _, _ = select.select([run.master], [], [], 0.05)
        if ready:
            try:
                if not os.read(run.master, 65536):
                    break
                end = time.perf_counter_ns()
            except OSError:
                break
        hwm = vm_hwm_kib(run.pid)
        if hwm:
            peak = max(peak, hwm)
        done, status, usage = os.wait4(run.pid, os.WNOHANG)
        if done:
            break
    os.close(run.master)
    os.close(run.slave)
    return {"wall_s": (end - run.started) / 1e9, "cpu_s": usage.ru_utime + usage.ru_stime, "vmhwm_kib": peak}


def pace(build, binary, env, full_keys, pauses, langs=None):
    """The whole session's wall time over its nominal pauses, beside the bare
    loop that writes a pair and waits the pause with the same call, run in turns:
    on a pipe (output to /dev/null), and on a pty in each encoding."""
    launcher = os.path.join(build, "bench", "kettochi_measure")
    loop = os.path.join(build, "bench", "kettochi_bare_loop")
    keys_file = write_keys(os.path.join(build, "bench", "full-session.keys"), full_keys)
    nominal = pauses * PAUSE_S
    out = {"nominal_s": nominal}
    r = measured(launcher, keys_file, binary, env)
    loop_pipe = json.loads(subprocess.run([launcher, keys_file, os.devnull, loop, str(pauses)], env=env,
                                          capture_output=True, text=True, check=True).stdout)
    out["pipe"] = {"kettochi": r["wall_s"] / nominal, "loop": loop_pipe["wall_s"] / nominal}
    print(f"  pipe: kettochi {out['pipe']['kettochi']:.4f}, bare loop {out['pipe']['loop']:.4f}", flush=True)
    out["pty"] = {}
    for name, lang in langs or LANGS:
        e = dict(env, LANG=lang)
        k = pty_session([binary], e, full_keys)
        b = pty_session([loop, str(pauses)], e, b"")
        out["pty"][name] = {"kettochi": k["wall_s"] / nominal, "loop": b["wall_s"] / nominal,
                            "cpu_share": k["cpu_s"] / k["wall_s"], "loop_cpu_share": b["cpu_s"] / b["wall_s"],
                            "vmhwm_kib": k["vmhwm_kib"], "loop_vmhwm_kib": b["vmhwm_kib"]}
        print(f"  pty {name}: kettochi {k['wall_s'] / nominal:.4f}, bare loop {b['wall_s'] / nominal:.4f}", flush=True)
    return out


def syscalls(binary, env, full_keys, pauses, build):
    """System calls of a whole session from a pipe (strace -c), per typed pair."""
    if not shutil.which("strace"):
        return None
    keys_file = write_keys(os.path.join(build, "bench", "full-session.keys"), full_keys)
    report = os.path.join(build, "bench", "strace.txt")
    loop = os.path.join(build, "bench", "kettochi_bare_loop")
    counts = {}
    for name, argv in (("kettochi", [binary]), ("loop", [loop, str(pauses)])):
        with open(keys_file, "rb") as keys, open(os.devnull, "wb") as null:
            subprocess.run(["strace", "-f", "-c", "-o", report] + argv, stdin=keys, stdout=null, env=env, check=True)
        calls = {}
        with open(report, encoding="utf-8") as f:
            for line in f:
                cols = line.split()
                if len(cols) >= 5 and cols[-1] != "total" and cols[0][0].isdigit():
                    calls[cols[-1]] = int(cols[3])
        counts[name] = {"total": sum(calls.values()), "write": calls.get("write", 0),
                        "ppoll": calls.get("ppoll", 0) + calls.get("poll", 0)}
    return {"per_pair": counts["kettochi"]["total"] / pauses, "loop_per_pair": counts["loop"]["total"] / pauses,
            "counts": counts}


def whole_menu(binary, env, runs):
    """Spawn to the whole menu on the terminal (its prompt drawn), beside
    /bin/echo's first byte, side by side."""
    prompt = "下さい。".encode()
    times = {"kettochi": [], "echo": []}
    for _ in range(runs):
        for name, argv in (("kettochi", [binary]), ("echo", ["/bin/echo", "x"])):
            run = PtyRun(argv, env)
            got = b""
            while True:
                ready, _, _ = select.select([run.master], [], [], 5.0)
                if not ready:
                    raise SystemExit(f"{argv[0]}: nothing more in 5 s")
                got += os.read(run.master, 65536)
                if name == "echo" or prompt in got:
                    break
            times[name].append((time.perf_counter_ns() - run.started) / 1e6)
            if name == "kettochi":
                run.end()
            else:
                os.waitpid(run.pid, 0)
                os.close(run.master)
                os.close(run.slave)
    return {"runs": runs, "kettochi_ms_median": statistics.median(times["kettochi"]),
            "echo_ms_median": statistics.median(times["echo"])}


def luit_figures(build, env, full_keys, repeat=100):
    """luit converting the console's own stream of a whole session (its
    bytes as session_stream writes them, `repeat` times over) from Shift-JIS
    to the pty's UTF-8, as `cat` sends it: CPU time (luit and cat, from
    wait4) and bytes out, per console MB."""
    luit = shutil.which("luit")
    if not luit:
        return None
    stream = subprocess.run([os.path.join(build, "session_stream")], input=full_keys, capture_output=True).stdout
    path = write_keys(os.path.join(build, "bench", "console-stream.sjis"), stream * repeat)
    run = PtyRun([luit, "-encoding", "SJIS", "--", "/bin/cat", path], dict(env, LANG="C.UTF-8"))
    got = 0
    done, usage = 0, None
    while True:
        ready, _, _ = select.select([run.master], [], [], 5.0)
        if not ready:
            break
        try:
            data = os.read(run.master, 65536)
        except OSError:
            break
        if not data:
            break
        got += len(data)
        done, _, usage = os.wait4(run.pid, os.WNOHANG)
        if done:
            break
    if not done:
        _, _, usage = os.wait4(run.pid, 0)
    os.close(run.master)
    os.close(run.slave)
    mb = len(stream) * repeat / 1e6
    return {"console_bytes": len(stream) * repeat, "bytes_out": got,
            "cpu_s": usage.ru_utime + usage.ru_stime, "cpu_s_per_mb": (usage.ru_utime + usage.ru_stime) / mb}


def resize_storm(binary, env, seconds=3.0):
    """The menu on a pty, then the window made a different size every 5 ms
    for `seconds` (a window dragged larger), back to 80 by 25: the bytes
    written from the storm's start until the program is quiet, and how many
    repaints they hold."""
    run = PtyRun([binary], env)
    run.read_chunks(quiet_s=0.3)  # the main menu
    got = b""
    start = time.perf_counter()
    i = 0
    while time.perf_counter() - start < seconds:
        fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 26 + i % 9, 81 + i % 40, 0, 0))
        i += 1
        ready, _, _ = select.select([run.master], [], [], 0.005)
        if ready:
            got += os.read(run.master, 65536)
    fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    got += b"".join(d for _, d in run.read_chunks(quiet_s=0.5, first_timeout_s=1.0))
    run.end()
    return {"seconds": seconds, "changes": i + 1, "bytes": len(got), "repaints": got.count(b"\x1b[0;37;40m\x1b[2J")}


def bursts(chunks, gap_ns):
    """The times at which output resumed after a silence longer than gap_ns."""
    starts = []
    last = None
    for t, _ in chunks:
        if last is None or t - last > gap_ns:
            starts.append(t)
        last = t
    return starts


def pty_intervals(binary, env, runs, preface_pauses):
    deviations = []
    found = []
    ratios = []
    for _ in range(runs):
        run = PtyRun([binary], env)
        run.read_chunks(quiet_s=0.3)  # the main menu
        os.write(run.master, b"1")
        chunks = run.read_chunks(quiet_s=1.0)
        run.end()
        # A pair and its neighbours arrive within microseconds; a pause is
        # far longer than the gap that tells one burst from the next.
        starts = bursts(chunks, gap_ns=int(PAUSE_S * 0.3e9))
        intervals = [(b - a) / 1e9 for a, b in zip(starts, starts[1:])]
        found.append(len(intervals))
        deviations += [iv - PAUSE_S for iv in intervals]
        if intervals:
            ratios.append(sum(intervals) / (preface_pauses * PAUSE_S))
    return {
        "runs": runs,
        "expected_intervals_per_run": preface_pauses,
        "intervals_found": found,
        "median_deviation_us": statistics.median(deviations) * 1e6,
        "p99_deviation_us": percentile(deviations, 99) * 1e6,
        "max_deviation_us": max(deviations) * 1e6,
        "min_deviation_us": min(deviations) * 1e6,
        "preface_over_pauses_median": statistics.median(ratios),
    }


def first_byte(binary, env, runs):
    """Spawn to the first byte on the terminal: the binary, and /bin/echo side by side."""
    times = {"kettochi": [], "echo": []}
    for _ in range(runs):
        for name, argv in (("kettochi", [binary]), ("echo", ["/bin/echo", "x"])):
            run = PtyRun(argv, env)
            ready, _, _ = select.select([run.master], [], [], 5.0)
            t = time.perf_counter_ns()
            if not ready:
                raise SystemExit(f"{argv[0]} wrote nothing in 5 s")
            times[name].append((t - run.started) / 1e6)
            if name == "kettochi":
                run.end()
            else:
                os.waitpid(run.pid, 0)
                os.close(run.master)
                os.close(run.slave)
    return {
        "runs": runs,
        "kettochi_ms_median": statistics.median(times["kettochi"]),
        "kettochi_ms_p90": percentile(times["kettochi"], 90),
        "echo_ms_median": statistics.median(times["echo"]),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--binary", help="the program to run (default BUILD/kettochi)")
    ap.add_argument("--repetitions", type=int, default=15, help="in-process repetitions (default 15)")
    ap.add_argument("--runs", type=int, default=3, help="full sessions with real pauses (default 3)")
    ap.add_argument("--quick", action="store_true", help="each figure a few times: a check that all still run")
    args = ap.parse_args()
    if args.quick:
        args.repetitions, args.runs = 2, 1
    quick = args.quick
    build = os.path.abspath(args.build)
    binary = os.path.abspath(args.binary or os.path.join(build, "kettochi"))
    facts_tool = os.path.join(build, "bench", "kettochi_session_facts")

    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG")}
    env["LANG"] = "C.UTF-8"
    env.setdefault("TERM", "xterm-256color")

    global PAUSE_S
    facts = json.loads(subprocess.run([os.path.join(build, "session_stream"), "--facts"], capture_output=True,
                                      check=True).stdout)
    PAUSE_S = facts["pause"] / 1000
    figures = {"machine": machine(build), "binary": binary, "facts": facts}
    full_keys = subprocess.run([facts_tool, "--full-session"], capture_output=True, check=True).stdout
    full = session_facts(facts_tool, full_keys)
    if not full["closed"] or full["keys_used"] != len(full_keys):
        raise SystemExit(f"the whole-session key script does not reach the closing screen: {full}")
    figures["session"] = full
    preface = session_facts(facts_tool, b"1")
    figures["preface_pauses"] = preface["pauses"]

    print("== in-process (Google Benchmark) ==", flush=True)
    figures["in_process"] = in_process(build, args.repetitions, 0.01 if quick else 0.1)
    print("== the real binary, keys typed ahead into a pipe, output to /dev/null ==", flush=True)
    figures["real_session"] = real_session(build, binary, env, args.runs, full_keys, full["pauses"])
    figures["rss_growth"] = rss_growth(build, binary, env, 2 if quick else 7, facts_tool)
    print("== the real binary on a pseudo-terminal ==", flush=True)
    figures["pty_intervals"] = pty_intervals(binary, env, 1 if quick else 3, preface["pauses"])
    figures["first_byte"] = first_byte(binary, env, 3 if quick else 21)
    figures["whole_menu"] = whole_menu(binary, env, 3 if quick else 21)
    print("== the pace beside a bare loop, the system calls ==", flush=True)
    figures["pace"] = pace(build, binary, env, full_keys, full["pauses"], LANGS[:1] if quick else LANGS)
    figures["syscalls"] = syscalls(binary, env, full_keys, full["pauses"], build)
    figures["luit"] = luit_figures(build, env, full_keys)
    figures["resize_storm"] = resize_storm(binary, env, 0.5 if quick else 3.0)
    figures["machine"]["loadavg_after"] = os.getloadavg()

    with open(os.path.join(build, "bench", "figures.json"), "w", encoding="utf-8") as f:
        json.dump(figures, f, indent=2)

    m, ip, rs, g = figures["machine"], figures["in_process"], figures["real_session"], figures["rss_growth"]
    pi, fb = figures["pty_intervals"], figures["first_byte"]
    print()
    print("== figures ==")
    print(f"machine: {m['nproc']} CPUs, {m['cpu']}; {m['compiler']}; Linux {m['kernel']};"
          f" load {m['loadavg'][0]:.2f} before, {m['loadavg_after'][0]:.2f} after")
    print(f"whole session: {full['screens']} screens, {full['pauses']} typewriter pairs,"
          f" {full['console_bytes']} console bytes in {full['writes']} writes; a terminal receives"
          + ", ".join(f" {full['host_bytes_' + h]} bytes in {h}" for h in HOSTS))
    print(f"drawing a whole session, no pause, into nothing: {ip['session_us']:.1f} us median"
          f" (cv {ip['session_cv'] * 100:.1f} %), {ip['session_us'] / ip['screens']:.2f} us a screen")
    for h in HOSTS:
        print(f"  the same through the translation for {h}: {ip['hosts'][h]['session_us']:.1f} us")
    print(f"heap allocations a screen after a warm-up session: {ip['allocs_per_screen']:g} into nothing, "
          + ", ".join(f"{ip['hosts'][h]['allocs_per_screen']:g} through the translation for {h}" for h in HOSTS)
          + f" (counter probe: {ip['alloc_probe']:g}); first session: {full['first_run_allocations']}, "
          + ", ".join(f"{full['first_run_allocations_' + h]} for {h}" for h in HOSTS))
    for h in HOSTS:
        x = ip["hosts"][h]
        print(f"translation for {h}, write by write: {x['layer_bytes_per_s'] / 1e6:.1f} MB/s; iconv CP932 to {h}:"
              f" {x['iconv_bytes_per_s'] / 1e6:.1f} MB/s (separate runs; ratio {x['layer_over_iconv_separate']:.2f});"
              f" iconv skipped {x['iconv_skipped_bytes']:g} bytes it does not know")
        print(f"  side by side, pass for pass: translation {x['paired_layer_us']:.0f} us, iconv {x['paired_iconv_us']:.0f} us"
              f" a session's stream; translation speed / iconv speed = {x['layer_over_iconv']:.3f}"
              f" (cv {x['layer_over_iconv_cv'] * 100:.1f} %)")
        print(f"  the stream as one write: translation {x['whole_layer_us']:.0f} us, iconv {x['whole_iconv_us']:.0f} us;"
              f" translation / iconv = {x['whole_layer_over_iconv']:.3f}; bytes out: translation"
              f" {x['layer_host_bytes']:g}, iconv {x['iconv_host_bytes']:g}")
    print(f"real binary, whole session with pauses ({rs['runs']} runs): wall / pauses ="
          f" {rs['wall_over_pauses_median']:.4f} median (max {rs['wall_over_pauses_max']:.4f}),"
          f" {rs['wall_s_median']:.3f} s for {rs['nominal_pause_s']:.2f} s")
    print(f"  CPU (user+sys) / wall = {rs['cpu_share_median'] * 100:.3f} % median"
          f" (max {rs['cpu_share_max'] * 100:.3f} %)")
    print(f"  one wait of the pause, {PAUSE_S * 1e3:g} ms (poll, as the terminal waits) on this machine, in-process:"
          f" {ip['sleep_pause_us']:.0f} us median ({ip['sleep_pause_us'] - PAUSE_S * 1e6:.0f} us over);"
          f" the binary's wall time over its pauses:"
          f" {rs['excess_per_pause_us_median']:.0f} us a pause")
    print(f"  peak resident memory: {rs['maxrss_kib_median']:g} KiB median"
          f" ({rs['maxrss_kib_median'] / 1024:.2f} MiB)")
    print(f"peak resident memory over {g['long']['transitions']} transitions: {g['long']['maxrss_kib_median']:g} KiB"
          f" (runs {g['long']['maxrss_kib_range'][0]}-{g['long']['maxrss_kib_range'][1]}),"
          f" over {g['short']['transitions']}: {g['short']['maxrss_kib_median']:g} KiB"
          f" ({g['short']['maxrss_kib_range'][0]}-{g['short']['maxrss_kib_range'][1]}); growth {g['growth_kib']:g} KiB"
          f" ({g['transitions_per_s']:.0f} transitions/s; /bin/true under the same launcher:"
          f" {g['launcher_floor_kib']} KiB)")
    print(f"pty, preface: interval between typed pairs minus the {PAUSE_S * 1e3:g} ms pause: median"
          f" {pi['median_deviation_us']:.0f} us,"
          f" 99th percentile {pi['p99_deviation_us']:.0f} us, max {pi['max_deviation_us']:.0f} us"
          f" ({pi['intervals_found']} intervals found, {pi['expected_intervals_per_run']} expected a run);"
          f" preface time / pauses {pi['preface_over_pauses_median']:.4f}")
    print(f"pty, spawn to first byte of the menu: {fb['kettochi_ms_median']:.2f} ms median"
          f" (90th percentile {fb['kettochi_ms_p90']:.2f} ms) over {fb['runs']} runs;"
          f" /bin/echo side by side: {fb['echo_ms_median']:.2f} ms")
    pc, sc, wm = figures["pace"], figures["syscalls"], figures["whole_menu"]
    print(f"pace, whole session, wall / nominal pauses ({pc['nominal_s']:.2f} s): pipe: kettochi"
          f" {pc['pipe']['kettochi']:.4f}, bare loop {pc['pipe']['loop']:.4f}, ratio"
          f" {pc['pipe']['kettochi'] / pc['pipe']['loop']:.4f}")
    for name in pc["pty"]:
        x = pc["pty"][name]
        print(f"  pty {name}: kettochi {x['kettochi']:.4f}, bare loop {x['loop']:.4f}, ratio"
              f" {x['kettochi'] / x['loop']:.4f}; CPU / wall: kettochi {x['cpu_share'] * 100:.3f} %,"
              f" loop {x['loop_cpu_share'] * 100:.3f} %; VmHWM: kettochi {x['vmhwm_kib']} KiB,"
              f" loop {x['loop_vmhwm_kib']} KiB")
    if sc:
        print(f"system calls per typed pair (whole session from a pipe, strace -c): kettochi {sc['per_pair']:.3f},"
              f" bare loop {sc['loop_per_pair']:.3f}; kettochi's writes {sc['counts']['kettochi']['write']},"
              f" polls {sc['counts']['kettochi']['ppoll']}")
    lu = figures["luit"]
    if lu:
        print(f"luit -encoding SJIS, the console's own stream {lu['console_bytes']} bytes ({lu['console_bytes'] // full['console_bytes']}"
              f" sessions) to UTF-8 on a pty: {lu['cpu_s_per_mb']:.3f} CPU s per console MB (luit and cat),"
              f" {lu['bytes_out']} bytes out; the translation in-process: {1 / (ip['hosts']['utf8']['layer_bytes_per_s'] / 1e6):.3f} s"
              f" per console MB")
    rz = figures["resize_storm"]
    print(f"pty, a storm of {rz['changes']} changes of size in {rz['seconds']:g} s at the menu: {rz['bytes']} bytes"
          f" written, {rz['repaints']} repaint(s)")
    print(f"pty, spawn to the whole menu: {wm['kettochi_ms_median']:.2f} ms median over {wm['runs']} runs;"
          f" /bin/echo's first byte side by side: {wm['echo_ms_median']:.2f} ms;"
          f" ratio {wm['kettochi_ms_median'] / wm['echo_ms_median']:.2f}")
    print("commands:")
    print(f"  in-process: {ip['command']}")
    print(f"  whole session, {rs['runs']} times: {rs['command']}")
    print(f"  transitions, 7 times each: {g['long']['command']}; and with transitions-short.keys")
    print(f"  pseudo-terminal: python3 bench/run.py (PtyRun: {shown(binary)} on a new pty, LANG=C.UTF-8)")
    print(f"(all figures: {shown(os.path.join(build, 'bench', 'figures.json'))})")


if __name__ == "__main__":
    sys.exit(main())
