#!/usr/bin/env bash
# Whole-program figures of a batch (run by hand or by scripts/bench, not by the tests): the real test
# program under Xvfb against the loopback cloud, a PDF of N A4 pages (50 by default) translated in
# image mode, the cloud answering each page after DELAY_MS (200 by default). The thumbnail strip is
# switched off, so that only the viewer and the batch render.
#   - the batch's total from its start to its end line, against 50 x the answer's delay and against
#     the floor of N x (the delay + one page render), one page render being the engine rendering a
#     page it has not rendered before at scale 2 and encoding it as the PNG that is sent, the median
#     of five pages of a second copy of the document, measured in the same run;
#   - each page's legs from the log lines, and the page renders at scale 2 counted per page.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/translate_batch.sh [pages] [delay-ms]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
source "$(dirname "$0")/../tests/e2e/loopback_lib.bash"
PAGES="${1:-50}"
DELAY_MS="${2:-200}"
uptime
start_display
install_recording_browser
start_loopback

export QORVEL_TEST WORK PAGES DELAY_MS
python3 - <<'PY'
import base64, os, sys
import loopback
from signed_in import load_line as load, translate_tab_session
from document_fixtures import make_pdf

pages, delay = int(os.environ["PAGES"]), int(os.environ["DELAY_MS"])
session = translate_tab_session()


def run(script, *args):
    return session.run(script, *args, timeout=900)


# The batch's file and a second copy of it for the floor; page renders at scale 2 counted per page.
LOAD = """var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var st = window.__qorvelStore.getState(); st.handleClear(); st.setPdfProcessMode('image'); st.setShowSidebar(false);
st.handleFilesLoaded([new File([bytes], 'batch.pdf', { type: 'application/pdf' }), new File([bytes], 'floor.pdf', { type: 'application/pdf' })])
  .then(function () {
    var s = window.__qorvelStore.getState();
    s.setCurrentPageId(s.pages[0].id);
    return s.pages[0].source.doc.getPage(1);
  }).then(function (page) {
    var proto = Object.getPrototypeOf(page), render = proto.render;
    window.__renders = [];
    proto.render = function (params) {
      if (params.viewport.scale === 2) window.__renders.push(this.pageNumber);
      return render.apply(this, arguments);
    };
    done(true);
  }, function (e) { done('error ' + e); });"""
loaded = run(LOAD, base64.b64encode(make_pdf(pages)).decode())
if loaded is not True:
    print("FAIL: load", loaded); sys.exit(1)
loopback.control("forget-answers")
loopback.control("answer", {"operation": "detect_and_translate", "delay_ms": delay, "once": False,
                            "body": {"patches": [{"text": "쪽", "x": 60, "y": 60, "w": 300, "h": 80}]}})

BATCH = """var done = arguments[arguments.length - 1], pages = arguments[0];
var store = window.__qorvelStore, st = store.getState();
var batchFile = st.uploadedFiles[0].id, floorDoc = st.pages.find(function (p) { return p.fileId === st.uploadedFiles[1].id; }).source.doc;
// The floor of a page: the engine rendering a page it has not rendered before and encoding its PNG.
var renders = [];
function renderOnce(n) {
  var r0 = performance.now();
  return floorDoc.getPage(n).then(function (page) {
    var viewport = page.getViewport({ scale: 2 }), canvas = (floorDoc._transport.fontLoader._document || document).createElement('canvas');
    canvas.width = Math.floor(viewport.width); canvas.height = Math.floor(viewport.height);
    return page.render({ canvas: canvas, canvasContext: canvas.getContext('2d'), viewport: viewport }).promise.then(function () {
      canvas.toDataURL('image/png'); canvas.width = 0; canvas.height = 0; renders.push(performance.now() - r0);
    });
  });
}
var chain = Promise.resolve();
[1, 2, 3, 4, 5].forEach(function (n) { chain = chain.then(function () { return renderOnce(n); }); });
chain.then(function () {
  var render = renders.sort(function (a, b) { return a - b; })[2];
  var rendersBefore = window.__renders.length;
  var t = performance.now(), before = store.getState().chatMessages.length, marks = [];
  var stop = store.subscribe(function (s3) {
    for (var i = before; i < s3.chatMessages.length; i++) marks.push([s3.chatMessages[i].content, performance.now() - t]);
    before = s3.chatMessages.length;
  });
  store.getState().runMultiPageTranslate(1, pages, batchFile).then(function () {
    stop();
    var s2 = store.getState();
    var written = s2.pages.filter(function (p) { return p.fileId === batchFile && (s2.pageItemsMap[p.id] || []).length > 0; }).length;
    done({ total: performance.now() - t, render: render, written: written, renders: window.__renders.slice(rendersBefore),
           last: s2.chatMessages[s2.chatMessages.length - 1].content, marks: marks });
  });
});"""
batch = run(BATCH, pages)
sent = len(loopback.requests("/functions/v1/quick-action"))
floor = pages * (delay + batch["render"])
print("%d-page PDF batch, image mode, %d ms answers: %.1f s (%d pages written, %d requests; last line %r; %s)"
      % (pages, delay, batch["total"] / 1000, batch["written"], sent, batch["last"], load()))
print("  against %d x %d ms = %.1f s: %.2fx; against the floor %d x (%d ms + one page render, median of 5, %.0f ms) = %.1f s: %.2fx"
      % (pages, delay, pages * delay / 1000, batch["total"] / (pages * delay), pages, delay, batch["render"], floor / 1000,
         batch["total"] / floor))
# Page 1 is on display when the batch starts, its picture already rendered for the viewer.
renders = batch["renders"]
print("  page renders at scale 2 during the batch: %d for %d pages (%s)"
      % (len(renders), pages, "page 1 as shown before the batch, each other page once, in order" if renders == list(range(2, pages + 1))
         else "each page once, in order" if renders == list(range(1, pages + 1)) else renders))
# Each page's legs from the log lines: its page line to its start line (the page shown, the
# guards, its render), the start line to its result line (the request, the answer and the items
# written), and the result line to the next page line (the page change).
marks = batch["marks"]
page_lines = [t for text, t in marks if text.startswith("📄")]
starts = [t for text, t in marks if text.startswith("🌐") or text.startswith("📝")]
results = [t for text, t in marks if text.startswith("✅") and "일괄" not in text]
if len(page_lines) == len(starts) == len(results) and page_lines:
    med = lambda v: sorted(v)[len(v) // 2]
    print("  per page, medians: page line to start %.0f ms; start to result %.0f ms (%d ms of it the answer); result to next page line %.0f ms"
          % (med([b - a for a, b in zip(page_lines, starts)]), med([b - a for a, b in zip(starts, results)]), delay,
             med([b - a for a, b in zip(results, page_lines[1:])]) if len(page_lines) > 1 else 0))
session.close()
PY
uptime
