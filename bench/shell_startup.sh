#!/usr/bin/env bash
# Whole-program figures of the shell under Xvfb (run by hand or by scripts/bench, not by the tests):
#   - start-up: from the exec to the first painted frame of the window the user sees ("main":
#     the viewer's background drawn on screen at a point inside it; "overlay" is hidden until
#     docking shows it), without WebKitWebDriver; next to it, in the same run, its floor: a bare
#     WebKitGTK window (bench/bare_webview.py) showing the same built page over a scheme of its
#     own, timed the same way;
#   - memory: RSS and PSS of the program and all its web engine processes once idle;
#   - the command transport: round trip of 1 MB and 16 MB string arguments (window_action answers
#     null for any action text), timed inside the page.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/shell_startup.sh [runs]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
RUNS="${1:-5}"
start_display

export QORVEL WORK RUNS DIST="${QORVEL_SOURCE_DIR:-$(dirname "$0")/..}/web/dist" BARE="$(dirname "$0")/bare_webview.py"
python3 - <<'PY'
import ctypes, json, os, statistics, subprocess, time, urllib.request
import webdriver
from webdriver import call

# ---- the first painted frame, read from the X server ----
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
dpy = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(dpy)
ZPIXMAP, ALL_PLANES = 2, 0xFFFFFFFF

def screen_pixel(x, y):
    image = x11.XGetImage(dpy, root, x, y, 1, 1, ALL_PLANES, ZPIXMAP)
    if not image:
        return None
    value = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
    # XDestroyImage is a macro: free the pixels (the XImage's data member, after four ints) and the image.
    x11.XFree(ctypes.c_void_p.from_address(image + 16).value)
    x11.XFree(image)
    return value

def window_origin(title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], capture_output=True, text=True).stdout.split()
    if not ids:
        return None
    info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True).stdout
    get = lambda k: int(next(l.split(":")[1] for l in info.splitlines() if k in l))
    return get("Absolute upper-left X"), get("Absolute upper-left Y")

# The viewer's background, at a point of the viewer area that nothing else covers.
VIEWER, PROBE = 0x0F1216, (200, 400)

def first_frame(argv, title, env=None):
    """Seconds from the exec until the window titled `title` shows the viewer on screen."""
    began = time.monotonic()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    origin = webdriver.eventually(lambda: window_origin(title), 120, every=0.005)
    drawn = origin and webdriver.eventually(
        lambda: screen_pixel(origin[0] + PROBE[0], origin[1] + PROBE[1]) == VIEWER, 120, every=0.002)
    took = time.monotonic() - began
    process.terminate()
    process.wait(60)
    return took if drawn else None

def figure(label, times):
    times = [t for t in times if t is not None]
    if not times:
        print("%s: never drawn" % label)
        return None
    print("%s: median %.0f ms, min %.0f ms, max %.0f ms (%d runs)" % (
        label, statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000, len(times)), flush=True)
    return statistics.median(times)

runs = int(os.environ["RUNS"])
ours, bare = [], []
for _ in range(runs):   # taken in turns, so that both see the same machine
    ours.append(first_frame([os.environ["QORVEL"]], "Qorvel — 만화 번역 뷰어"))
    bare.append(first_frame(["/usr/bin/python3", os.environ["BARE"], os.environ["DIST"]], "bare webview"))
with open("/proc/loadavg") as f:
    load = " ".join(f.read().split()[:3])
a = figure("start-up to the first painted frame of main, no driver", ours)
b = figure("floor: a bare WebKitGTK window on the same page", bare)
if a and b:
    print("ratio to the floor: %.2f (load %s)" % (a / b, load))

def start():
    session = webdriver.start()
    return session, session.pages()

def tree(root):
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pid)], capture_output=True, text=True).stdout
        todo += [int(p) for p in out.split()]
    return pids

def memory(pids):
    rss = pss = 0
    for pid in pids:
        try:
            for line in open("/proc/%d/smaps_rollup" % pid):
                if line.startswith("Rss:"): rss += int(line.split()[1])
                if line.startswith("Pss:"): pss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024, pss / 1024

def cpu_seconds(pids):
    """User and system time of the processes, in seconds."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return total / os.sysconf("SC_CLK_TCK")

def idle(pids):
    """True when the processes used less than 5 % of one core over the next second."""
    c0, t0 = cpu_seconds(pids), time.monotonic()
    time.sleep(1)
    return (cpu_seconds(pids) - c0) / (time.monotonic() - t0) < 0.05

session, labels = start()
s = session.path
# "Once idle": the program and its engine processes have finished starting.
if not webdriver.eventually(lambda: idle(tree(session.program[0])), 120, every=0):
    print("(the program did not become idle within two minutes)")
pids = tree(session.program[0])
rss, pss = memory(pids)
print("memory once idle: %d processes, RSS %.1f MiB, PSS %.1f MiB" % (len(pids), rss, pss))

call("POST", s + "/window", {"handle": labels["main"]})
probe = """var done = arguments[2]; var text = 'x'.repeat(arguments[0]); var rounds = arguments[1]; var times = [];
function once(i) {
  if (i === rounds) { times.sort(function (a, b) { return a - b; }); done(times); return; }
  var t0 = performance.now();
  window.__QORVEL__.invoke('window_action', {action: text}).then(function () { times.push(performance.now() - t0); once(i + 1); },
                                                               function (e) { done(String(e)); });
}
once(0);"""
for size, rounds in ((1 << 20, 20), (16 << 20, 5)):
    got = call("POST", s + "/execute/async", {"script": probe, "args": [size, rounds]})
    if not isinstance(got, list):
        print("round trip of %d MB failed: %s" % (size >> 20, got)); continue
    print("round trip of a %d MB string argument: median %.1f ms, min %.1f ms (%d rounds)" % (
        size >> 20, statistics.median(got), got[0], rounds))
session.close()
PY
