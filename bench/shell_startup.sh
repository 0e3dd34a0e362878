#!/usr/bin/env bash
# Whole-program figures of the shell under Xvfb (run by hand or by scripts/bench, not by the tests):
#   - start-up: from the exec to both pages loaded (WebKitWebDriver launches the program; the
#     figure includes the driver's launch and its first look at the pages);
#   - memory: RSS and PSS of the program and all its web engine processes once idle;
#   - the command transport: round trip of 1 MB and 16 MB string arguments (window_action answers
#     null for any action text), timed inside the page.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/shell_startup.sh [runs]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
RUNS="${1:-5}"
start_display
PORT="$(free_port)"
WebKitWebDriver --port="$PORT" >"$WORK/driver.log" 2>&1 &
PIDS+=($!)
wait_for_port "$PORT"

export PORT QORVEL RUNS
python3 - <<'PY'
import json, os, statistics, subprocess, time, urllib.request
from webdriver import call



def start():
    began = time.monotonic()
    sid = call("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
        "binary": os.environ["QORVEL"], "args": ["--automation"]}}}})["sessionId"]
    s = "/session/" + sid
    loaded = set()
    while len(loaded) < 2:
        for h in call("GET", s + "/window/handles"):
            if h in loaded:
                continue
            call("POST", s + "/window", {"handle": h})
            if call("POST", s + "/execute/sync", {"script": "return document.readyState === 'complete'", "args": []}) is True:
                loaded.add(h)
        time.sleep(0.01)
    return s, time.monotonic() - began, sorted(loaded)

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

times = []
for i in range(int(os.environ["RUNS"])):
    s, took, handles = start()
    times.append(took)
    if i < int(os.environ["RUNS"]) - 1:
        call("DELETE", s)
        time.sleep(0.5)
print("start-up to both pages loaded: median %.0f ms, min %.0f ms, max %.0f ms (%d runs)" % (
    statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000, len(times)))

time.sleep(5)
app = int(subprocess.run(["pgrep", "-n", "-f", "^" + os.environ["QORVEL"] + " --automation"], capture_output=True, text=True).stdout.split()[0])
pids = tree(app)
rss, pss = memory(pids)
print("memory once idle: %d processes, RSS %.1f MiB, PSS %.1f MiB" % (len(pids), rss, pss))

call("POST", s + "/window", {"handle": handles[0]})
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
call("DELETE", s)
PY
