#!/usr/bin/env bash
# Whole-program figures of the thumbnail strip under Xvfb (run by hand or by scripts/bench, not by
# the tests): a PDF of N pages (300 by default) is loaded into the real program through
# WebKitWebDriver, and inside the page we time
#   - the first thumbnail and all N thumbnails, from the start of the load, and the viewer's first
#     page picture;
#   - the animation frames from the load's start: the longest gap and the mean, i.e. how long the
#     interface can go without drawing, and the longest gap while the strip fills (from its first
#     picture to its last) with the time it ended;
#   - a click on the strip's next button while the strip fills: from the click to the new page;
#   - the floor, in the same run and page: pdf.js alone rendering the same N pages of the same
#     document, one after another, at the strip's scale (0.2) into a canvas and its JPEG (quality
#     0.6), as the strip does for each picture but without the view; the document's caches are
#     dropped first, so that the floor parses the pages again as the strip did;
#   - the first thumbnail's floor: pdf.js alone opening the same bytes (a worker of its own) and
#     drawing page 1 that way;
#   - the longest frame gap while a page picture comes in: pdf.js alone rendering a new page at the
#     viewer's scale and showing it, against the viewer's own page turn with the strip idle; then
#     the medians of eight such turns, page after page, against eight such renders.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/document_thumbnails.sh [pages]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
PAGES="${1:-300}"
start_display
export QORVEL WORK PAGES
python3 - <<'PY'
import base64, json, os, sys, time, urllib.request
import webdriver
from webdriver import call
from document_fixtures import make_pdf

pages = int(os.environ["PAGES"])


session = webdriver.start()
s = session.path
if not session.page("main"):
    print("FAIL: no main page"); sys.exit(1)

call("POST", s + "/timeouts", {"script": 30 * 60 * 1000})   # page scripts of up to 30 minutes
figures = call("POST", s + "/execute/async", {"args": [base64.b64encode(make_pdf(pages)).decode(), pages], "script": """
var done = arguments[arguments.length - 1], total = arguments[1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var store = window.__qorvelStore, t0 = performance.now(), first = null, firstPage = null, last = t0, gaps = [], filling = [], click = null;
function filled() { return document.querySelectorAll('[data-testid=thumb-picture]').length; }
function tick(now) {
  gaps.push(now - last); last = now;
  var n = filled();
  if (first !== null) filling.push({ gap: gaps[gaps.length - 1], at: now - t0 });
  if (n > 0 && first === null) first = now - t0;
  if (firstPage === null && document.querySelector('[data-testid=page-picture][data-picture]')) firstPage = now - t0;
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
    var longest = filling.reduce(function (a, b) { return b.gap > a.gap ? b : a; }, { gap: 0, at: null });
    done({ first_ms: first, first_page_picture_ms: firstPage, all_ms: now - t0, frames: sorted.length,
           longest_frame_gap_ms: sorted[sorted.length - 1], p95_frame_gap_ms: sorted[Math.floor(sorted.length * 0.95)],
           mean_frame_gap_ms: sorted.reduce(function (a, b) { return a + b; }, 0) / sorted.length,
           longest_frame_gap_while_filling_ms: longest.gap, longest_frame_gap_while_filling_at_ms: longest.at,
           click_to_page_ms: click && click.took });
    return;
  }
  requestAnimationFrame(tick);
}
store.getState().handleFilesLoaded([new File([bytes], 'big.pdf', { type: 'application/pdf' })]);
requestAnimationFrame(tick);
"""}, timeout=1800)
floor = call("POST", s + "/execute/async", {"args": [pages], "script": """
var done = arguments[arguments.length - 1], total = arguments[0];
var doc = window.__qorvelStore.getState().pages[0].source.doc;
// Its canvases belong to the document that holds the document's fonts, as the program's do.
var drawing = doc._transport.fontLoader._document || document;
doc.cleanup().then(function () {
  var t0 = performance.now();
  function one(n) {
    if (n > total) { done(performance.now() - t0); return; }
    doc.getPage(n).then(function (page) {
      var viewport = page.getViewport({ scale: 0.2 });
      var canvas = drawing.createElement('canvas');
      canvas.width = Math.floor(viewport.width); canvas.height = Math.floor(viewport.height);
      return page.render({ canvas: canvas, canvasContext: canvas.getContext('2d'), viewport: viewport }).promise.then(function () {
        canvas.toDataURL('image/jpeg', 0.6); canvas.width = 0; canvas.height = 0; one(n + 1);
      });
    }, function (e) { done(String(e)); });
  }
  one(1);
});
"""}, timeout=1800)
figures["floor_pdfjs_alone_ms"] = floor
if isinstance(floor, (int, float)) and floor > 0:
    figures["all_vs_floor"] = round(figures["all_ms"] / floor, 2)
# The floor of the first thumbnail: pdf.js alone opening the same bytes in a worker of its own, with
# the program's fonts and character maps, and drawing page 1 as the strip does.
first = call("POST", s + "/execute/async", {"args": [base64.b64encode(make_pdf(pages)).decode()], "script": """
var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var own = window.__qorvelStore.getState().pages[0].source.doc._transport;
var params = { data: bytes, isEvalSupported: false, useWorkerFetch: false, cMapPacked: true };
if (own && own.binaryDataFactory) params.BinaryDataFactory = own.binaryDataFactory.constructor;
var t0 = performance.now(), opened;
pdfjsLib.getDocument(params).promise.then(function (doc) {
  opened = performance.now() - t0;
  return doc.getPage(1).then(function (page) {
    var viewport = page.getViewport({ scale: 0.2 });
    var canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width); canvas.height = Math.floor(viewport.height);
    return page.render({ canvas: canvas, canvasContext: canvas.getContext('2d'), viewport: viewport }).promise.then(function () {
      canvas.toDataURL('image/jpeg', 0.6);
      var all = performance.now() - t0;
      doc.destroy();
      done({ open_ms: Math.round(opened), first_ms: Math.round(all) });
    });
  });
}).catch(function (e) { done(String(e)); });
"""}, timeout=600)
figures["floor_first"] = first
if isinstance(first, dict):
    figures["first_vs_floor"] = round(figures["first_ms"] / first["first_ms"], 2)
# The floor of a frame gap while a page picture comes in: pdf.js alone rendering a page it has not
# rendered yet at the viewer's scale (2) and showing it in a canvas of the viewer's area, as the
# viewer does on a page turn, the longest gap between two frames from the start to two frames after
# it shows; beside it the viewer's own page turn with the strip filled and idle, timed the same way.
turn = call("POST", s + "/execute/async", {"args": [pages], "script": """
var done = arguments[arguments.length - 1], total = arguments[0], store = window.__qorvelStore;
var doc = store.getState().pages[0].source.doc, out = {};
var drawing = doc._transport.fontLoader._document || document;
function frames(n) { return new Promise(function (r) { (function step() { if (n-- <= 0) r(); else requestAnimationFrame(step); })(); }); }
// The longest gap between frames from the frame in which `work` starts to two frames after it ends.
function longestGap(work) {
  var gaps = [], last = null, running = true;
  return frames(2).then(function () {
    (function tick(now) { if (last !== null) gaps.push(now - last); last = now; if (running) requestAnimationFrame(tick); })(performance.now());
    return work();
  }).then(function () { return frames(2); }).then(function () {
    running = false; return Math.round(Math.max.apply(null, gaps));
  });
}
var view = document.querySelector('[data-testid=viewer-scroll]'), r = view.getBoundingClientRect();
var area = document.createElement('canvas');
area.width = view.clientWidth; area.height = view.clientHeight;
area.style.cssText = 'position:fixed;z-index:9999;pointer-events:none;left:' + r.left + 'px;top:' + r.top + 'px';
document.body.appendChild(area);
var shown = function () { var c = document.querySelector('[data-testid=page-picture][data-picture]'); return c && c.dataset.picture; };
// The viewer turned to page n, until its picture shows.
function turnTo(n) {
  var before = shown();
  store.getState().setCurrentPageId(store.getState().pages[n - 1].id);
  return new Promise(function (r) { (function poll() { var now = shown(); if (now && now !== before) r(); else requestAnimationFrame(poll); })(); });
}
// pdf.js alone rendering page n at scale 2 into a canvas of its own and showing it in `area`;
// answers that canvas.
function drawAlone(n) {
  return doc.getPage(n).then(function (page) {
    var viewport = page.getViewport({ scale: 2 }), picture = drawing.createElement('canvas');
    picture.width = Math.floor(viewport.width); picture.height = Math.floor(viewport.height);
    return page.render({ canvas: picture, canvasContext: picture.getContext('2d'), viewport: viewport }).promise.then(function () {
      var g = area.getContext('2d'), h = area.width * picture.height / picture.width;
      g.drawImage(picture, 0, 0, picture.width, picture.height * Math.min(1, area.height / h), 0, 0, area.width, Math.min(area.height, h));
      return picture;
    });
  });
}
var kept = null;
longestGap(function () { return turnTo(total - 1); }).then(function (gap) {
  out.viewer_turn_ms = gap;
  return frames(10).then(function () { return longestGap(function () { return drawAlone(total - 1).then(function (p) { kept = p; }); }); });
}).then(function (gap) {
  out.pdfjs_alone_ms = gap;
  kept.width = 0;
  // Then a run of eight turns, one page at a time, as a reader goes through a document, and after
  // it pdf.js alone drawing eight other pages that way (each picture let go once shown); the
  // medians of their longest gaps.
  var turns = [], alone = [], k = 0;
  function median(v) { var s = v.slice().sort(function (a, b) { return a - b; }); return s[Math.floor(s.length / 2)]; }
  function next() {
    if (k >= 16) {
      out.turns = { viewer_median_ms: median(turns), pdfjs_alone_median_ms: median(alone), viewer_ms: turns, pdfjs_alone_ms: alone };
      area.remove();
      done(out);
      return;
    }
    var mine = k < 8, n = 10 + (k % 8); k++;
    area.style.display = mine ? 'none' : '';
    frames(10).then(function () {
      if (mine) return longestGap(function () { return turnTo(n); }).then(function (gap) { turns.push(gap); });
      return longestGap(function () { return drawAlone(n + 100).then(function (p) { p.width = 0; }); }).then(function (gap) { alone.push(gap); });
    }).then(next, function (e) { done(String(e)); });
  }
  next();
}, function (e) { done(String(e)); });
"""}, timeout=600)
figures["frame_gap_of_a_page_picture"] = turn
with open("/proc/loadavg") as f:
    figures["load"] = " ".join(f.read().split()[:3])
print(json.dumps({"pages": pages, **figures}, indent=2))
session.close()
PY
