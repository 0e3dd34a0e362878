#!/usr/bin/env bash
# Whole-program figures of the viewer under Xvfb (run by hand or by scripts/bench, not by the tests),
# on a PDF of N A4 pages (300 by default) loaded into the real program through WebKitWebDriver:
#   - zooming at 100, 200 and 300 %: 30 steps of 10 % around each, the page renders at scale 2
#     counted meanwhile (must be 0), and the frame time of a zoom step (median and 95th percentile)
#     against a plain element's frame measured between the steps; then a step in every frame for
#     60 frames, the frames' intervals against those of a plain element changed in every frame;
#   - panning at 300 %: 30 scroll steps of the view, timed the same way against the same floor, and
#     a scroll in every frame for 60 frames;
#   - turning 50 pages quickly with the Right key: from the last key to the last page's picture,
#     against one page turn's time to its picture.
# A frame is timed from the change to the second animation frame after it, so a change that fits in
# its frame costs what the plain element's does. The thumbnail strip is switched off, so that only
# the viewer renders.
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
# The zoom steps of a slow build take longer than the driver's default of 30 s for a page script.
webdriver.call("POST", session.path + "/timeouts", {"script": 15 * 60 * 1000})


def run(script, *args):
    return session.run(script, *args, timeout=600)


def load():
    return "load " + " ".join(open("/proc/loadavg").read().split()[:3])


# What identifies the picture on display: the page picture's serial.
PICTURE = """function picture() {
  var c = document.querySelector('[data-testid=page-picture]');
  return c && c.dataset.picture || null;
}
"""

# Load, switch the strip off, count the scale-2 renders, wait for page 1's picture.
ready = run(PICTURE + """var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var store = window.__qorvelStore;
store.getState().setShowSidebar(false);
store.getState().handleFilesLoaded([new File([bytes], 'bench.pdf', { type: 'application/pdf' })]).then(function () {
  return store.getState().pages[0].source.doc.getPage(1);
}).then(function (page) {
  var proto = Object.getPrototypeOf(page), render = proto.render;
  window.__renders = [];
  // A picture of the page at scale 2 for the floors, rendered before the count starts.
  var drawing = store.getState().pages[0].source.doc._transport.fontLoader._document || document;
  var viewport = page.getViewport({ scale: 2 }), canvas = drawing.createElement('canvas');
  canvas.width = Math.floor(viewport.width); canvas.height = Math.floor(viewport.height);
  window.__benchPicture = canvas;
  return page.render({ canvas: canvas, canvasContext: canvas.getContext('2d'), viewport: viewport }).promise.then(function () {
    proto.render = function (params) {
      var task = render.apply(this, arguments);
      if (params.viewport.scale === 2) window.__renders.push(this.pageNumber);
      return task;
    };
    (function wait() { if (picture()) done(true); else setTimeout(wait, 20); })();
  });
}, function (e) { done('error ' + e); });""", base64.b64encode(make_pdf(pages)).decode())
if ready is not True:
    print("load failed:", ready)
    raise SystemExit(1)
area = session.sync("var a = document.querySelector('[data-testid=viewer-scroll]'); return [a.clientWidth, a.clientHeight];")
print("viewer area %d x %d px, device pixel ratio %s; %s" % (area[0], area[1], session.sync("return window.devicePixelRatio;"), load()))

HELPERS = PICTURE + """
function frames(n) { return new Promise(function (r) { (function step() { if (n-- <= 0) r(); else requestAnimationFrame(step); })(); }); }
function median(v) { v = v.slice().sort(function (a, b) { return a - b; }); return v[Math.floor(v.length / 2)]; }
function p95(v) { v = v.slice().sort(function (a, b) { return a - b; }); return v[Math.min(v.length - 1, Math.ceil(v.length * 0.95) - 1)]; }
// One step: change, then time to the frame after the next one (the change's frame has painted).
function timed(change) {
  return frames(2).then(function () {
    var t0 = performance.now(); change();
    return frames(2).then(function () { return performance.now() - t0; });
  });
}
// A change in every frame for `count` frames, then the same for a plain element, then for a canvas
// over the viewer's area drawn in every frame from a scale-2 picture of the page, as the engine's
// own cost of showing a changed picture of that size: the intervals between the frames, median and
// 95th percentile.
function everyFrame(count, change) {
  function intervals(apply) {
    return new Promise(function (resolve) {
      var stamps = [], i = 0;
      (function step() {
        stamps.push(performance.now());
        if (i < count) { apply(i++); requestAnimationFrame(step); } else resolve(stamps.slice(1).map(function (t, k) { return t - stamps[k]; }));
      })();
    });
  }
  var box = document.createElement('div'), out = {};
  box.style.cssText = 'position:fixed;left:0;top:0;width:10px;height:10px;background:#123';
  document.body.appendChild(box);
  return frames(2).then(function () { return intervals(change); }).then(function (v) { out.median = median(v); out.p95 = p95(v); return frames(10); })
    .then(function () { return intervals(function (i) { box.style.width = (10 + i % 2) + 'px'; }); })
    .then(function (v) {
      box.remove(); out.plain = median(v); out.plain95 = p95(v);
      var view = document.querySelector('[data-testid=viewer-scroll]'), r = view.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      var area = document.createElement('canvas'), source = window.__benchPicture;
      area.width = Math.round(view.clientWidth * ratio); area.height = Math.round(view.clientHeight * ratio);
      area.style.cssText = 'position:fixed;z-index:9999;pointer-events:none;left:' + r.left + 'px;top:' + r.top + 'px;width:' + view.clientWidth + 'px;height:' + view.clientHeight + 'px';
      document.body.appendChild(area);
      var g = area.getContext('2d');
      return frames(10).then(function () {
        return intervals(function (i) {
          g.clearRect(0, 0, area.width, area.height);
          g.drawImage(source, 300 + (i % 2) * 8, 400, area.width * 0.9, area.height * 0.9, 0, 0, area.width, area.height);
        });
      }).then(function (v) { area.remove(); out.area = median(v); out.area95 = p95(v); return out; });
    });
}
// Steps of `change(i)`, each followed by a plain element's change as the floor.
function measure(count, change) {
  var steps = [], plain = [], chain = Promise.resolve();
  var box = document.createElement('div');
  box.style.cssText = 'position:fixed;left:0;top:0;width:10px;height:10px;background:#123';
  document.body.appendChild(box);
  for (var i = 0; i < count; i++) (function (i) {
    chain = chain.then(function () { return timed(function () { change(i); }); })
      .then(function (t) { steps.push(t); return timed(function () { box.style.width = (10 + i % 2) + 'px'; }); })
      .then(function (t) { plain.push(t); });
  })(i);
  return chain.then(function () {
    box.remove();
    return { median: median(steps), p95: p95(steps), max: Math.max.apply(null, steps), plain: median(plain), plain95: p95(plain) };
  });
}
"""

zoom = run(HELPERS + """var done = arguments[arguments.length - 1];
var store = window.__qorvelStore, scroller = document.querySelector('[data-testid=viewer-scroll]'), out = {};
var chain = Promise.resolve();
[1, 2, 3].forEach(function (level) {
  chain = chain.then(function () {
    store.getState().setZoom(level);
    return frames(10);
  }).then(function () {
    // The middle of the page in view, as a reader zooming in on it would have it.
    scroller.scrollLeft = (scroller.scrollWidth - scroller.clientWidth) / 2;
    scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
    return frames(10);
  }).then(function () {
    var before = window.__renders.length, step = function (i) {
      store.getState().setZoom(Math.round((level + (i % 2 === 0 ? 0.1 : 0)) * 100) / 100);
    };
    return measure(30, step).then(function (m) {
      out[level] = m;
      return everyFrame(60, step);
    }).then(function (f) { out[level].frames = f; out[level].renders = window.__renders.length - before; });
  });
});
chain.then(function () { done(out); });""")
def frames_line(f):
    return ("  a step in every frame: frame intervals median %.1f ms, p95 %.1f ms vs a plain element's median %.1f ms, p95 %.1f ms:"
            " %.2fx median, %.2fx p95; vs a canvas of the area drawn from the picture, median %.1f ms, p95 %.1f ms: %.2fx median, %.2fx p95"
            % (f["median"], f["p95"], f["plain"], f["plain95"], f["median"] / f["plain"], f["p95"] / f["plain95"],
               f["area"], f["area95"], f["median"] / f["area"], f["p95"] / f["area95"]))


for level in ("1", "2", "3"):
    m = zoom[level]
    print("zoom at %d %%: %d renders during 90 steps; step frame median %.1f ms, p95 %.1f ms (max %.1f) vs a plain element's frame"
          " median %.1f ms, p95 %.1f ms: %.2fx median, %.2fx p95"
          % (int(level) * 100, m["renders"], m["median"], m["p95"], m["max"], m["plain"], m["plain95"],
             m["median"] / m["plain"], m["p95"] / m["plain95"]))
    print(frames_line(m["frames"]))

pan = run(HELPERS + """var done = arguments[arguments.length - 1];
var store = window.__qorvelStore, scroller = document.querySelector('[data-testid=viewer-scroll]');
store.getState().setZoom(3);
frames(10).then(function () {
  scroller.scrollLeft = 0; scroller.scrollTop = 0;
  return frames(10);
}).then(function () {
  var before = window.__renders.length, result;
  // A drag across the page: down and to the right, 40 and 25 px a step, as a pan follows the pointer;
  // then back up and left a step in every frame.
  return measure(30, function (i) { scroller.scrollTop = 40 * (i + 1); scroller.scrollLeft = 25 * (i + 1); })
    .then(function (m) {
      result = m; m.at = [scroller.scrollLeft, scroller.scrollTop];
      return everyFrame(60, function (i) { scroller.scrollTop = 1200 - 20 * i; scroller.scrollLeft = 750 - 12 * i; });
    }).then(function (f) { result.frames = f; result.renders = window.__renders.length - before; return result; });
}).then(function (m) { store.getState().setZoom(1); return frames(10).then(function () { done(m); }); });""")
print("panning at 300 %%: %d renders during 90 steps (the steps ending at scroll %s); step frame median %.1f ms, p95 %.1f ms (max %.1f)"
      " vs a plain element's frame median %.1f ms, p95 %.1f ms: %.2fx median, %.2fx p95"
      % (pan["renders"], pan["at"], pan["median"], pan["p95"], pan["max"], pan["plain"], pan["plain95"],
         pan["median"] / pan["plain"], pan["p95"] / pan["plain95"]))
print(frames_line(pan["frames"]))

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
print(load())
session.close()
PY
uptime
