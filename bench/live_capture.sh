#!/usr/bin/env bash
# Live capture to translate, in the real test program under Xvfb with openbox and a compositing
# manager (run by hand or by scripts/bench, not by the tests): from the click on the translate
# button in live mode to the translation request reaching the cloud, against the bare
# capture_window_to_b64 called from the same page in the same run. The pause before the capture
# (three animation frames, then 80 ms, for the viewer's controls to leave the screen) is measured
# in each run and reported apart; the rest of the road is what it adds to the bare capture.
#
# The request is timed where it arrives: a small forwarding proxy in front of the loopback cloud
# notes the wall-clock time of each translation request, and the page notes the wall-clock time
# of the click, both on this machine's clock.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/live_capture.sh [runs]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
source "$(dirname "$0")/../tests/e2e/loopback_lib.bash"
RUNS="${1:-15}"
start_display
# The page's fades are CSS transitions, which are painted under Xvfb only in compositing mode.
unset WEBKIT_DISABLE_COMPOSITING_MODE
wait_until 60 eval 'xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW'
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
PIDS+=($!)
install_recording_browser
start_loopback
# Something to capture behind the window.
convert -size 1920x1080 plasma:fractal -blur 0x1 "$WORK/picture.png"
display -geometry +0+0 -title picture "$WORK/picture.png" >/dev/null 2>&1 &
PIDS+=($!)
window_by_title picture >/dev/null

# The proxy: forwards everything to the loopback cloud and keeps the arrival time of each
# translation request.
export UPSTREAM="$QORVEL_TEST_LOOPBACK" ARRIVALS="$WORK/arrivals"
python3 - <<'PY' &
import http.server, json, os, socketserver, time, urllib.request
upstream, arrivals = os.environ["UPSTREAM"], os.environ["ARRIVALS"]


class Keep(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None   # a redirect goes back to the program as it is


opener = urllib.request.build_opener(Keep)

class Forward(http.server.BaseHTTPRequestHandler):
    def forward(self):
        arrived = time.time()
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0)) if self.command == "POST" else None
        if body and b'"detect_and_translate":true' in body.replace(b" ", b""):
            with open(arrivals, "a") as f:
                f.write("%.4f\n" % arrived)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "content-length", "connection")}
        req = urllib.request.Request(upstream + self.path, data=body, method=self.command, headers=headers)
        try:
            r = opener.open(req, timeout=120)
            status, rheaders, data = r.status, r.getheaders(), r.read()
        except urllib.error.HTTPError as e:
            status, rheaders, data = e.code, e.headers.items(), e.read()
        self.send_response(status)
        for k, v in rheaders:
            if k.lower() not in ("content-length", "transfer-encoding", "connection"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    do_GET = do_POST = do_OPTIONS = forward
    def log_message(self, *args):
        pass

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Forward)
with open(os.environ["ARRIVALS"] + ".origin", "w") as f:
    f.write("http://127.0.0.1:%d\n" % server.server_address[1])
server.serve_forever()
PY
PIDS+=($!)
wait_until 30 test -s "$ARRIVALS.origin" || { echo "FAIL: the proxy did not start"; exit 1; }
LOOPBACK_ORIGIN="$QORVEL_TEST_LOOPBACK"
export QORVEL_TEST_LOOPBACK="$(head -n1 "$ARRIVALS.origin")"

export QORVEL_TEST WORK RUNS LOOPBACK_ORIGIN
python3 - <<'PY'
import os, statistics, subprocess, sys, time
import webdriver
from webdriver import eventually
import loopback
from signed_in import sign_in

loopback.ORIGIN = os.environ["LOOPBACK_ORIGIN"]   # the control interface is the loopback's own
runs = int(os.environ["RUNS"])
arrivals = os.environ["WORK"] + "/arrivals"
session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run, click = session.sync, session.run, session.click_testid


def load():
    return "load " + " ".join(open("/proc/loadavg").read().split()[:3])


# The session stays on "main" (visiting the overlay's page would leave main unpainted on screen).
if not session.wait_for("return %s && window.__QORVEL__.label === 'main' && window.__qorvelStore.getState().auth.loading === false"
                        % webdriver.STORE_READY):
    print("FAIL: no main page"); sys.exit(1)
if not sign_in(sync, click):
    print("FAIL: no session"); sys.exit(1)
click("mode-tab-translate")
click("live-mode-button")
session.wait_for("return window.__qorvelStore.getState().scanOn === true")
loopback.control("answer", {"operation": "detect_and_translate", "once": False, "body": {"patches": []}})

# One run: clears the document (each run starts from no page, so the capture is the whole viewer
# area and the request carries one slice), clicks, and notes the pause inside the road: from
# `capturing` turning on to the end of the 80 ms timer that follows the animation frames.
RUN = """var done = arguments[arguments.length - 1], store = window.__qorvelStore;
store.getState().handleClear();
var realTimeout = window.setTimeout, bench = window.__liveBench = { waitStart: null, waitEnd: null, finished: false };
window.setTimeout = function (fn, ms) {
  var rest = Array.prototype.slice.call(arguments, 2);
  if (ms === 80 && bench.waitStart !== null && bench.waitEnd === null)
    return realTimeout(function () { bench.waitEnd = performance.now(); fn.apply(null, rest); }, ms);
  return realTimeout.apply(window, arguments);
};
var stop = store.subscribe(function (s, before) {
  if (s.capturing && !before.capturing && bench.waitStart === null) bench.waitStart = performance.now();
  if (s.pages.length > before.pages.length && bench.pageAdded === undefined) bench.pageAdded = performance.now();
  if (s.translating && !before.translating && bench.translating === undefined) bench.translating = performance.now();
});
realTimeout(function () {
  var earlier = store.getState().captureTranslateReq;
  bench.clickedAt = Date.now(); bench.t0 = performance.now();
  document.querySelector('[data-testid=translate-run]').click();
  (function poll() {
    var s = store.getState();
    if (!s.translating && s.captureTranslateReq !== earlier && s.captureTranslateHandled === s.captureTranslateReq && bench.waitEnd !== null) {
      stop(); window.setTimeout = realTimeout; bench.finished = true;
    } else realTimeout(poll, 5);
  })();
  done(true);
}, 50);"""

BARE = """var done = arguments[arguments.length - 1], t = performance.now();
window.__QORVEL__.invoke('capture_window_to_b64', { skipSave: true, leftInset: 0, saveDir: null }).then(
  function () { done(performance.now() - t); }, function (e) { done(String(e)); });"""

# The translation command alone, with the page the last run captured: from the page's call to
# the request at the cloud (the road's last leg cannot be shorter).
SEND = """var done = arguments[arguments.length - 1], s = window.__qorvelStore.getState();
var page = s.pages[s.pages.length - 1], b64 = page.source.dataUrl.slice(page.source.dataUrl.indexOf(',') + 1);
var at = Date.now();
window.__QORVEL__.invoke('translate_image_b64', { imageB64: b64, targetLang: 'KO' }).then(function () { done(at); }, function () { done(at); });"""

webdriver.call("POST", session.path + "/timeouts", {"script": 120000})
print("live capture to translate, %d runs each (%s)" % (runs, load()), flush=True)
bare, total, wait, rest, legs, sends = [], [], [], [], [], []
for i in range(runs + 2):   # the first two warm up the road
    b = run(BARE)
    open(arrivals, "w").close()
    run(RUN, timeout=120)
    got = eventually(lambda: [float(l) for l in open(arrivals).read().split()], 60, every=0.01)
    r = session.wait_for("var b = window.__liveBench; return b.finished && { clickedAt: b.clickedAt, wait: b.waitEnd - b.waitStart,"
                         " legs: [b.waitStart - b.t0, b.pageAdded - b.waitEnd, b.translating - b.pageAdded] };", 60)
    if not got or not r or not isinstance(b, (int, float)):
        time.sleep(2)
        print("FAIL: run %d: %s %s; arrivals now %s; log %s" % (i, r, b, open(arrivals).read().split(),
              sync("return window.__qorvelStore.getState().chatMessages.slice(-4).map(function (m) { return m.content; })"))); sys.exit(1)
    t = got[0] * 1000 - r["clickedAt"]
    if i >= 2:
        bare.append(b); total.append(t); wait.append(r["wait"]); rest.append(t - r["wait"])
        legs.append(r["legs"] + [t - r["legs"][0] - r["wait"] - r["legs"][1] - r["legs"][2]])
        open(arrivals, "w").close()
        sent_at = run(SEND)
        sends.append(eventually(lambda: [float(l) for l in open(arrivals).read().split()], 60, every=0.01)[0] * 1000 - sent_at)
med = statistics.median
print("  click to request at the cloud: median %.1f ms (min %.1f, max %.1f)" % (med(total), min(total), max(total)))
print("  the road's own pause (3 frames + 80 ms), apart: median %.1f ms" % med(wait))
print("  everything else: median %.1f ms (min %.1f, max %.1f)" % (med(rest), min(rest), max(rest)))
print("  its legs (medians): click to the pause %.1f ms; the capture made a page %.1f ms;"
      " the page to the translation's start %.1f ms; that start to the request at the cloud %.1f ms"
      % tuple(med([l[k] for l in legs]) for k in range(4)))
print("  floor of the last leg, same run: translate_image_b64 of the same capture from the page to the cloud: median %.1f ms"
      % med(sends))
print("  floor, same run: bare capture_window_to_b64 from the page: median %.1f ms (min %.1f, max %.1f)" % (med(bare), min(bare), max(bare)))
print("  ratio everything else / bare capture: %.2f (goal <= 2) (%s)" % (med(rest) / med(bare), load()))
session.close()
PY
