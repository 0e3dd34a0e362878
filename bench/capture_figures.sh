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
"$BIN/bench/bench_capture_window" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$WORK/capture.json" --benchmark_out_format=json 2>&1 | grep -E "Benchmark|mean|median|stddev"

export QORVEL WORK SECONDS_IDLE
python3 - <<'PY'
import json, os, re, subprocess, time
import webdriver
from webdriver import call, eventually

seconds = float(os.environ["SECONDS_IDLE"])
with open(os.path.join(os.environ["WORK"], "capture.json")) as f:
    # Keyed by the benchmark's own name, without its "/min_time:…" and like suffixes.
    medians = {b["run_name"].split("/")[0]: b for b in json.load(f)["benchmarks"] if b.get("aggregate_name") == "median"}


def ms(name, key="real_time"):
    b = medians.get(name)
    return b and b[key] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]


capture, grab = ms("WindowCaptureCommand"), ms("GrabAndEncodeFloor")
if capture and grab:
    print("window capture %.2f ms vs. floor (grab + PNG of the same area) %.2f ms: ratio %.2f" % (capture, grab, capture / grab))
# The CPU of one bare 20 ms tick, as a share of one core: the floor of any loop waking every 20 ms.
tick = ms("TickSleepFloor", "cpu_time")
floor = tick and 100 * tick / 20.0
if floor:
    print("floor of a 20 ms loop: %.4f ms CPU a tick, %.3f %% of one core" % (tick, floor))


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

def settled():
    """Waits (up to a minute) until the program has used less than 5 % of one core over a
    second: its start, or the change just asked for, is over."""
    def calm():
        c0, t0 = cpu_process(), time.monotonic()
        time.sleep(1)
        return (cpu_process() - c0) / (time.monotonic() - t0) < 0.05
    if not eventually(calm, 60, every=0):
        print("(the program did not settle within a minute)")


def measure(what):
    settled()
    tid = follower_tid()
    t0, p0, f0, m0 = time.monotonic(), cpu_process(), cpu_task(tid), cpu_task(pid)
    time.sleep(seconds)
    t1, p1, f1, m1 = time.monotonic(), cpu_process(), cpu_task(tid), cpu_task(pid)
    wall = t1 - t0
    follower = 100 * (f1 - f0) / wall
    print("%-34s follower thread %.3f %% of one core (ratio to the floor %s), event-loop thread %.3f %%, whole program process %.3f %% (%.0f s)" %
          (what, follower, "%.2f" % (follower / floor) if floor else "?", 100 * (m1 - m0) / wall, 100 * (p1 - p0) / wall, wall), flush=True)

def overlay_shown():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Qorvel Docking Overlay$"],
                         capture_output=True, text=True).stdout.split()
    return bool(ids)


print("== follower idle CPU")
measure("docking and live mode off:")
invoke("update_sidebar_width", {"width": 400})
invoke("set_lens_active", {"active": True})
invoke("toggle_scan_mode", {"scanOn": True})
# Measured once the follower has shown the overlay on the slot.
if not eventually(overlay_shown, 60, every=0.1):
    print("the docking overlay was never shown")
measure("docking and live mode on, still:")
session.close()
PY
