#!/usr/bin/env bash
# Whole-program figures of the viewer under Xvfb (run by hand or by scripts/bench, not by the tests),
# on a PDF of N A4 pages (300 by default) loaded into the real program through WebKitWebDriver:
#   - zooming 20 steps: the page renders at scale 2 counted meanwhile (must be 0), and the frame
#     time of a zoom step against a plain element's frame in the same run;
#   - turning 50 pages quickly with the Right key: from the last key to the last page's picture,
#     against one page turn's time to its picture.
# The thumbnail strip is switched off, so that only the viewer renders.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/document_viewer.sh [pages]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
PAGES="${1:-300}"
if ((PAGES < 52)); then echo "need at least 52 pages for 50 quick turns" >&2; exit 2; fi
uptime
start_display

export QORVEL WORK PAGES
python3 - <<'PY'
import base64, os, sys
import webdriver
from document_fixtures import make_pdf

pages = int(os.environ["PAGES"])
session = webdriver.start()
session.page()


def run(script, *args):
    return session.run(script, *args, timeout=600)


# Load, switch the strip off, count the scale-2 renders, wait for page 1's picture.
ready = run("""var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var store = window.__qorvelStore;
store.getState().setShowSidebar(false);
store.getState().handleFilesLoaded([new File([bytes], 'bench.pdf', { type: 'application/pdf' })]).then(function () {
  return store.getState().pages[0].source.doc.getPage(1);
}).then(function (page) {
  var proto = Object.getPrototypeOf(page), render = proto.render;
  window.__renders = [];
  proto.render = function (params) {
    var task = render.apply(this, arguments);
    if (params.viewport.scale === 2) window.__renders.push(this.pageNumber);
    return task;
  };
  (function wait() {
    var stage = window.Konva && window.Konva.stages[0];
    var image = stage && stage.findOne('Image');
    if (image && image.image()) done(true); else setTimeout(wait, 20);
  })();
}, function (e) { done('error ' + e); });""", base64.b64encode(make_pdf(pages)).decode())
if ready is not True:
    print("load failed:", ready)
    raise SystemExit(1)

HELPERS = """
function frames(n) { return new Promise(function (r) { (function step() { if (n-- <= 0) r(); else requestAnimationFrame(step); })(); }); }
function picture() { var i = window.Konva.stages[0].findOne('Image'); return i && i.image() ? i.image().src : null; }
function median(v) { v = v.slice().sort(function (a, b) { return a - b; }); return v[Math.floor(v.length / 2)]; }
"""

zoom = run(HELPERS + """var done = arguments[arguments.length - 1];
var store = window.__qorvelStore;
var rendersBefore = window.__renders.length;
var steps = [], plain = [];
var box = document.createElement('div');
box.style.cssText = 'position:fixed;left:0;top:0;width:10px;height:10px;background:#123';
document.body.appendChild(box);
// One step: change, then time to the frame after the next one (the change's frame has painted).
function timed(change) {
  return frames(2).then(function () {
    var t0 = performance.now(); change();
    return frames(2).then(function () { return performance.now() - t0; });
  });
}
var chain = Promise.resolve();
for (var i = 0; i < 20; i++) (function (i) {
  chain = chain.then(function () {
    return timed(function () { var z = store.getState().zoom; store.getState().setZoom(i < 10 ? z + 0.1 : z - 0.1); });
  }).then(function (t) { steps.push(t); return timed(function () { box.style.width = (10 + i) + 'px'; }); })
    .then(function (t) { plain.push(t); });
})(i);
chain.then(function () {
  box.remove();
  done({ renders: window.__renders.length - rendersBefore, step: median(steps), stepMax: Math.max.apply(null, steps), plain: median(plain) });
});""")
print("zoom: %d renders during 20 steps; zoom step frame median %.1f ms (max %.1f) vs a plain element's frame %.1f ms: %.2fx"
      % (zoom["renders"], zoom["step"], zoom["stepMax"], zoom["plain"], zoom["step"] / zoom["plain"]))

turns = run(HELPERS + """var done = arguments[arguments.length - 1];
var store = window.__qorvelStore;
function key() { window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })); }
function position() { var s = store.getState(); return s.pages.findIndex(function (p) { return p.id === s.currentPageId; }) + 1; }
function untilPicture(before, t0) {
  return new Promise(function (r) { (function poll() { var p = picture(); if (p !== before) r(performance.now() - t0); else requestAnimationFrame(poll); })(); });
}
// One turn to its picture, three times.
var singles = [];
function single() { var before = picture(), t0 = performance.now(); key(); return untilPicture(before, t0).then(function (t) { singles.push(t); }); }
single().then(single).then(single).then(function () {
  var from = position(), rendersBefore = window.__renders.length, before = picture(), t0 = performance.now();
  var target = from + 50, sent = 0, last = 0;
  // One key per frame, as a held key repeats; then wait for the last page's picture.
  (function press() {
    key(); sent++;
    if (sent < 50) { requestAnimationFrame(press); return; }
    last = performance.now();
    before = picture(); // pages passed on the way may have shown: wait for the next change
    poll();
  })();
  function poll() {
    var p = picture();
    if (position() === target && p !== before && window.__renders[window.__renders.length - 1] === target) {
      done({ single: median(singles), last: performance.now() - last, keys: last - t0, started: window.__renders.length - rendersBefore });
    } else requestAnimationFrame(poll);
  }
});""")
print("turning: 50 quick turns, last key to last page's picture %.0f ms (the keys took %.0f ms, %d renders started) vs one turn %.0f ms: %.2fx"
      % (turns["last"], turns["keys"], turns["started"], turns["single"], turns["last"] / turns["single"]))
session.close()
PY
