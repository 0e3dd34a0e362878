#!/usr/bin/env bash
# Whole-program figures of the thumbnail strip under Xvfb (run by hand or by scripts/bench, not by
# the tests): a PDF of N pages (300 by default) is loaded into the real program through
# WebKitWebDriver, and inside the page we time
#   - the first thumbnail and all N thumbnails, from the start of the load;
#   - the animation frames while the strip fills: the longest gap and the mean, i.e. how long the
#     interface can go without drawing;
#   - a click on the strip's next button while the strip fills: from the click to the new page.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/document_thumbnails.sh [pages]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
PAGES="${1:-300}"
start_display
PORT="$(free_port)"
WebKitWebDriver --port="$PORT" >"$WORK/driver.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do curl -s "http://127.0.0.1:$PORT/status" >/dev/null && break; sleep 0.05; done

export PORT QORVEL PAGES FIXTURES="$(dirname "$0")/../tests/e2e"
python3 - <<'PY'
import base64, json, os, sys, time, urllib.request
from webdriver import call
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import make_pdf

pages = int(os.environ["PAGES"])


session = call("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
    "binary": os.environ["QORVEL"], "args": ["--automation"]}}}})
s = "/session/" + session["sessionId"]
for _ in range(100):
    ready = False
    for h in call("GET", s + "/window/handles"):
        call("POST", s + "/window", {"handle": h})
        if call("POST", s + "/execute/sync", {"script": "return !!window.__qorvelStore && window.__QORVEL__.label === 'main'", "args": []}) is True:
            ready = True
            break
    if ready:
        break
    time.sleep(0.1)

figures = call("POST", s + "/execute/async", {"args": [base64.b64encode(make_pdf(pages)).decode(), pages], "script": """
var done = arguments[arguments.length - 1], total = arguments[1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var store = window.__qorvelStore, t0 = performance.now(), first = null, last = t0, gaps = [], click = null;
function filled() { return document.querySelectorAll('[data-testid=thumb-picture]').length; }
function tick(now) {
  gaps.push(now - last); last = now;
  var n = filled();
  if (n > 0 && first === null) first = now - t0;
  if (n >= 20 && click === null) {
    click = { at: performance.now(), before: store.getState().currentPageId };
    document.querySelector('[data-testid=strip-next]').click();
    var waitMove = function () {
      if (store.getState().currentPageId !== click.before) click.took = performance.now() - click.at;
      else requestAnimationFrame(waitMove);
    };
    waitMove();
  }
  if (n >= total) {
    var sorted = gaps.slice(1).sort(function (a, b) { return a - b; });
    done({ first_ms: first, all_ms: now - t0, frames: sorted.length,
           longest_frame_gap_ms: sorted[sorted.length - 1], p95_frame_gap_ms: sorted[Math.floor(sorted.length * 0.95)],
           mean_frame_gap_ms: sorted.reduce(function (a, b) { return a + b; }, 0) / sorted.length,
           click_to_page_ms: click && click.took });
    return;
  }
  requestAnimationFrame(tick);
}
store.getState().handleFilesLoaded([new File([bytes], 'big.pdf', { type: 'application/pdf' })]);
requestAnimationFrame(tick);
"""})
print(json.dumps({"pages": pages, **figures}, indent=2))
call("DELETE", s)
PY
