#!/usr/bin/env bash
# Whole-program figures of the translate road (run by hand or by scripts/bench, not by the tests):
# the real test program under Xvfb against the loopback cloud, whose proxy answers after a
# scripted delay. Timed inside the page, from the store's own log lines (each slice's line is
# written just before its request goes out, the result line just after the items are written):
#   - a 2480 x 3508 page image (two slices) and a 300 x 9000 image (three slices), the cloud
#     answering each slice after DELAY_MS (5000 by default): the program's own share of the run
#     (click to boxes drawn, less the cloud's delays), with its legs: click to the first request,
#     each request beyond the delay, items to boxes drawn; beside it the floor of the same run, a
#     bare message of each slice's size there and back, and the engine decoding the page and
#     encoding its slices as PNG alone.
# The batch has a benchmark of its own, bench/translate_batch.sh.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/translate_figures.sh [delay-ms]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
source "$(dirname "$0")/../tests/e2e/loopback_lib.bash"
DELAY_MS="${1:-5000}"
start_display
install_recording_browser
start_loopback

export QORVEL_TEST WORK DELAY_MS
python3 - <<'PY'
import json, os
import loopback
from signed_in import load_line as load, translate_tab_session

delay = int(os.environ["DELAY_MS"])
session = translate_tab_session()
sync, click = session.sync, session.click_testid


def run(script, *args):
    return session.run(script, *args, timeout=900)


# A page the size of an A4 scan at 300 dpi, with text all over it, made and loaded in the page.
MAKE = """var done = arguments[arguments.length - 1], w = arguments[0], h = arguments[1];
var c = document.createElement('canvas'); c.width = w; c.height = h;
var g = c.getContext('2d'); g.fillStyle = '#fbfaf7'; g.fillRect(0, 0, w, h); g.fillStyle = '#222';
g.font = '28px sans-serif';
for (var y = 60; y < h; y += 44) g.fillText('Line ' + y + ' — the quick brown fox jumps over the lazy dog 0123456789'.repeat(2), 40, y);
var url = c.toDataURL('image/png'); c.width = 0; c.height = 0;
var st = window.__qorvelStore.getState();
st.ingestImageDataUrl(url, 'bench-' + w + 'x' + h + '.png').then(function (r) {
  window.__qorvelStore.getState().setCurrentPageId(r.firstPageId); done(url.length); });"""

# Times one run from the click, inside the page: the log lines and the boxes in the page.
RUN = """var done = arguments[arguments.length - 1];
var store = window.__qorvelStore, marks = [], t0 = 0, drawn = null, before = store.getState().chatMessages.length;
var stop = store.subscribe(function (st) {
  var msgs = st.chatMessages;
  for (var i = before; i < msgs.length; i++) marks.push([msgs[i].content, performance.now() - t0]);
  before = msgs.length;
});
function frame() {
  var n = document.querySelectorAll('[data-item-id]').length;
  var finished = marks.some(function (m) { return m[0].indexOf('✅') === 0 || m[0].indexOf('❌') === 0; });
  if (finished && n > 0) { drawn = performance.now() - t0; stop(); done({ marks: marks, drawn: drawn }); return; }
  if (finished && marks.some(function (m) { return m[0].indexOf('❌') === 0; })) { stop(); done({ marks: marks, error: true }); return; }
  requestAnimationFrame(frame);
}
t0 = performance.now();
document.querySelector('[data-testid=translate-run]').click();
requestAnimationFrame(frame);"""

# The engine's own work of the cut, alone: decoding the page image and encoding each slice as PNG
# (nothing for an image of up to 3000 rows, which goes as it is).
CUT = """var done = arguments[arguments.length - 1], st = window.__qorvelStore.getState();
var page = st.pages.find(function (p) { return p.id === st.currentPageId; }), t = performance.now();
var image = new Image(); image.src = page.source.dataUrl;
image.decode().then(function () {
  var w = image.naturalWidth, h = image.naturalHeight;
  if (h <= 3000) { done(0); return; }
  var c = document.createElement('canvas'); c.width = w;
  for (var y = 0; y < h; y += 3000) {
    var rows = Math.min(3100, h - y); c.height = rows;
    c.getContext('2d').drawImage(image, 0, y, w, rows, 0, 0, w, rows); c.toDataURL('image/png');
  }
  c.width = 0; c.height = 0; done(performance.now() - t);
});"""

# A bare message of n characters there and back (window_action answers null for any action text).
BARE = """var done = arguments[arguments.length - 1], text = 'x'.repeat(arguments[0]), t = performance.now();
window.__QORVEL__.invoke('window_action', { action: text }).then(function () { done(performance.now() - t); },
  function () { done(performance.now() - t); });"""


def page_case(name, w, h):
    sync("var st = window.__qorvelStore.getState(); st.handleClear(); return true;")
    size = run(MAKE, w, h)
    loopback.control("forget-answers")
    loopback.control("answer", {"operation": "detect_and_translate", "delay_ms": delay, "once": False, "body": {
        "patches": [{"text": "상자 %d" % i, "x": 40, "y": 60 + 44 * i, "w": 900, "h": 40} for i in range(40)]}})
    loopback.control("clear")
    result = run(RUN)
    if result.get("error"):
        print("FAIL:", name, result["marks"]); return
    marks = result["marks"]
    # The progress line of each slice (not the line that announces the cut, which names slices too).
    slices = [t for text, t in marks if text.startswith("  · 슬라이스")]
    sent = [json.loads(r["body"]) for r in loopback.requests("/functions/v1/quick-action")]
    lengths = [len(b.get("image_base64", "")) for b in sent]
    n = max(1, len(slices))
    written = [t for text, t in marks if text.startswith("✅")][0]
    whole = result["drawn"]
    own = whole - n * delay
    first_out = slices[0] if slices else None
    bare = [run(BARE, l) for l in lengths]
    cut = run(CUT)
    print("%s (%d slices, page %d chars, slices %s chars; %s)" % (name, n, size, lengths, load()))
    print("  whole run %.0f ms, cloud %d x %d ms; own %.0f ms = %.1f %% of the run" % (whole, n, delay, own, 100 * own / whole))
    if first_out is not None:
        legs = [slices[0]] + [b - a - delay for a, b in zip(slices, slices[1:])] + [written - slices[-1] - delay]
        print("  legs: click to first request %.0f ms; each request beyond the delay %s ms; items to boxes drawn %.0f ms"
              % (legs[0], ", ".join("%.0f" % l for l in legs[1:]), whole - written))
    print("  floor, same run: bare messages of the slices' sizes there and back %s ms (%.1f %% of the run)"
          % (", ".join("%.0f" % b for b in bare), 100 * sum(bare) / whole))
    print("  floor, same run: the engine's decode of the page and PNG encode of its slices alone %.0f ms (%.1f %% of the run);"
          " own beyond both floors %.0f ms = %.1f %%" % (cut, 100 * cut / whole, own - cut - sum(bare), 100 * (own - cut - sum(bare)) / whole))


page_case("2480 x 3508 page", 2480, 3508)
page_case("300 x 9000 image", 300, 9000)

session.close()
PY
