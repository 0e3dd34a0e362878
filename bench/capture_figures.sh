#!/usr/bin/env bash
# Figures of the capture side under Xvfb (run by hand or by scripts/bench, not by the tests):
#   - the docking follower's CPU while nothing changes, over 60 s, in the real program: once with
#     docking and live mode off, once with both on and the windows still (the follower's thread
#     alone, and the whole program process including the event loop that answers its queries,
#     from the process's own counters, which keep the time of threads that ended meanwhile);
#   - the window capture's Base64 answer against its floor (XShm grab + PNG encode of the same
#     area), same run, with a picture on screen (bench_capture_window), and the CPU cost of one
#     bare 20 ms sleep, the floor of any 20 ms loop on this machine.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/capture_figures.sh [seconds]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
SECONDS_IDLE="${1:-60}"
start_display

convert -size 1920x1080 plasma:fractal -blur 0x1 "$WORK/picture.png"
display -geometry +0+0 -title picture "$WORK/picture.png" >/dev/null 2>&1 &
PIDS+=($!)
window_by_title picture >/dev/null

echo "== window capture vs. floor"
"$BIN/bench/bench_capture_window" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 |
  grep -E "Benchmark|mean|median|stddev"

export QORVEL WORK SECONDS_IDLE
python3 - <<'PY'
import json, os, re, subprocess, time, urllib.request
import webdriver
from webdriver import call

seconds = float(os.environ["SECONDS_IDLE"])


def cpu_task(tid):
    """Seconds on a CPU of one thread, in nanosecond resolution (schedstat)."""
    with open("/proc/%d/task/%d/schedstat" % (pid, tid)) as f:
        return int(f.read().split()[0]) / 1e9

TICK = os.sysconf("SC_CLK_TCK")

def cpu_process():
    """Seconds on a CPU of the whole process, threads that ended included (user + system time of
    /proc/PID/stat; clock-tick resolution)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK

def threads(pid):
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
            out[int(tid)] = f.read().strip()
    return out

session = webdriver.start()
s = session.path
session.switch(session.pages()["main"])

def invoke(cmd, args):
    return call("POST", s + "/execute/async", {"script": """var done = arguments[arguments.length - 1];
window.__QORVEL__.invoke(arguments[0], arguments[1]).then(function (v) { done(v); }, function (e) { done(String(e)); });""",
        "args": [cmd, args]})

pid = session.program[0]

# The follower is the one thread of ours that wakes every 20 ms: the unnamed thread (named after
# the program) other than the main thread with the most context switches.
def follower_tid():
    best, most = None, -1
    for tid, name in threads(pid).items():
        if tid == pid or name != os.path.basename(os.environ["QORVEL"])[:15]:
            continue
        with open("/proc/%d/task/%d/status" % (pid, tid)) as f:
            switches = int(re.search(r"voluntary_ctxt_switches:\s+(\d+)", f.read()).group(1))
        if switches > most:
            best, most = tid, switches
    return best

def measure(what):
    time.sleep(3)
    tid = follower_tid()
    t0, p0, f0, m0 = time.monotonic(), cpu_process(), cpu_task(tid), cpu_task(pid)
    time.sleep(seconds)
    t1, p1, f1, m1 = time.monotonic(), cpu_process(), cpu_task(tid), cpu_task(pid)
    wall = t1 - t0
    print("%-34s follower thread %.3f %% of one core, event-loop thread %.3f %%, whole program process %.3f %% (%.0f s)" %
          (what, 100 * (f1 - f0) / wall, 100 * (m1 - m0) / wall, 100 * (p1 - p0) / wall, wall), flush=True)

print("== follower idle CPU")
measure("docking and live mode off:")
invoke("update_sidebar_width", {"width": 400})
invoke("set_lens_active", {"active": True})
invoke("toggle_scan_mode", {"scanOn": True})
measure("docking and live mode on, still:")
session.close()
PY
