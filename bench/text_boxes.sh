#!/usr/bin/env bash
# Whole-program figures of the text boxes under Xvfb (run by hand or by scripts/bench, not by the
# tests). On an A4 PDF page in the real program (WebKitGTK, driven through WebKitWebDriver):
#   - a group drag of N selected boxes (300 by default): the frame times while the pointer moves
#     once per frame (median and 95th percentile) and the script time of each move;
#   - the same pointer moves over the same page without boxes: the floor of the engine's own frame;
#   - N plain rectangles moved alike over the same area: the cost of repainting that much of the page;
#   - copies of the same N boxes moved alike by style writes alone: the engine's paint of the boxes;
#   - typing 200 characters into one box among the N, and into the same box alone: script per key,
#     in the search tab and again with the translate tab's list of extracted items open.
# A drag shows by direct style writes; its frames are the engine's paint of the boxes it carries.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/text_boxes.sh [boxes]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
BOXES="${1:-300}"
start_display

export QORVEL WORK BOXES FIXTURES="$(dirname "$0")/../tests/e2e"
python3 - <<'PY'
import base64, json, os, subprocess, sys
import webdriver
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import make_pdf

boxes = int(os.environ["BOXES"])
session = webdriver.start()
sync, wait_for = session.sync, session.wait_for
webdriver.call("POST", session.path + "/timeouts", {"script": 600000})


def run(script, *args):
    return session.run(script, *args, timeout=600)


if not session.page("main"):
    print("FAIL: no main page"); sys.exit(1)

run("""var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
// The PDF is handled as images: in text mode the viewer shows the translated PDF in place of the boxes.
window.__qorvelStore.getState().setPdfProcessMode('image');
window.__qorvelStore.getState().handleFilesLoaded([new File([bytes], 'bench.pdf', { type: 'application/pdf' })]).then(function () { done(true); });""",
    base64.b64encode(make_pdf(1)).decode())
wait_for("var c = document.querySelector('[data-item-layer]'); return !!c && c.getBoundingClientRect().width > 100;")

# In the page: helpers shared by the measures.
sync("""
window.__bench = {
  items: function (n, selected) {
    var out = [], cols = 15;
    for (var i = 0; i < n; i++) {
      out.push({ id: 'b' + i, x: 20 + (i % cols) * 37, y: 40 + Math.floor(i / cols) * 38, w: 34, h: 30,
                 original: 'word ' + i, translated: '단어 ' + i, text: '단어 ' + i, visible: true, fontSize: 11, selected: selected });
    }
    return out;
  },
  put: function (items) { var s = window.__qorvelStore.getState(); s.setItems(items); },
  // Display pixels per page unit: an A4 page is 595 units wide.
  scale: function () { return document.querySelector('[data-item-layer]').getBoundingClientRect().width / 595; },
  stats: function (values) {
    var v = values.slice().sort(function (a, b) { return a - b; });
    return { median: v[Math.floor(v.length / 2)], p95: v[Math.floor(v.length * 0.95)], mean: v.reduce(function (a, b) { return a + b; }, 0) / v.length, n: v.length };
  },
  // Moves the pointer once per frame from a press on `target` (no press when `press` is false).
  drag: function (target, frames, done, press) {
    var r = target.getBoundingClientRect(), x0 = r.left + Math.min(12, r.width / 2), y0 = r.top + Math.min(12, r.height / 2);
    var ev = function (type, x, y) {
      return new PointerEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, pointerId: 1,
                                      pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1 });
    };
    if (press !== false) target.dispatchEvent(ev('pointerdown', x0, y0));
    var last = null, gaps = [], script = [], i = 0;
    var step = function (now) {
      if (last !== null) gaps.push(now - last);
      last = now;
      if (i >= frames) {
        if (press !== false) document.dispatchEvent(ev('pointerup', x0 + i, y0));
        done({ frame: window.__bench.stats(gaps.slice(2)), script: window.__bench.stats(script) });
        return;
      }
      i++;
      var t = performance.now();
      document.dispatchEvent(ev('pointermove', x0 + (i % 60), y0 + (i % 30)));
      script.push(performance.now() - t);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  },
};
return true;""")

FRAMES = 180
figures = {"boxes": boxes}
# The floor: the same pointer moves over the page without boxes.
sync("window.__bench.put([]); return true;")
figures["empty_page_drag"] = run("var done = arguments[arguments.length - 1]; window.__bench.drag(document.querySelector('[data-item-layer]'), %d, done, false);" % FRAMES)

# N plain rectangles where the boxes stand, moved alike by one transform per frame.
figures["plain_rectangles"] = run("""var done = arguments[arguments.length - 1];
var stage = document.querySelector('[data-item-layer]'), layer = document.createElement('div');
layer.style.cssText = 'position:absolute;left:0;top:0;pointer-events:none;z-index:5';
var scale = window.__bench.scale();
window.__bench.items(%d, false).forEach(function (i) {
  var d = document.createElement('div');
  d.style.cssText = 'position:absolute;background:rgba(255,255,255,0.92);border:2px solid rgba(0,212,255,0.95);font:600 11px sans-serif';
  d.style.left = i.x * scale + 'px'; d.style.top = i.y * scale + 'px'; d.style.width = i.w * scale + 'px'; d.style.height = i.h * scale + 'px';
  d.textContent = i.text; layer.appendChild(d);
});
stage.parentElement.appendChild(layer);
var last = null, gaps = [], n = 0;
var step = function (now) {
  if (last !== null) gaps.push(now - last);
  last = now;
  var children = layer.children;
  for (var k = 0; k < children.length; k++) children[k].style.transform = 'translate(' + (n %% 60) + 'px,' + (n %% 30) + 'px)';
  if (++n > %d) { layer.remove(); done({ frame: window.__bench.stats(gaps.slice(2)) }); return; }
  requestAnimationFrame(step);
};
requestAnimationFrame(step);""" % (boxes, FRAMES))

# A group drag of all N boxes, selected.
sync("window.__bench.put(window.__bench.items(%d, true)); return true;" % boxes)
wait_for("return document.querySelectorAll('[data-item-id]').length === %d;" % boxes)
figures["group_drag"] = run("var done = arguments[arguments.length - 1]; window.__bench.drag(document.querySelector('[data-item-id=b0]'), %d, done);" % FRAMES)

# The floor of that drag: copies of the same boxes' elements, in the moving group's look, moved
# alike by style writes alone (no pointer, no handlers), over the page with the boxes hidden.
figures["same_boxes_copied"] = run("""var done = arguments[arguments.length - 1];
var real = document.querySelector('[data-item-layer]'), layer = real.cloneNode(true);
layer.removeAttribute('data-item-layer');
layer.classList.add('qorvel-group-moving', 'qorvel-group-carried');
layer.querySelectorAll('[data-handles]').forEach(function (e) { e.remove(); });
real.style.display = 'none';
real.parentElement.appendChild(layer);
var boxes = Array.prototype.slice.call(layer.children).map(function (d) {
  var m = /translate\\(([-\\d.]+)px, ([-\\d.]+)px\\)/.exec(d.style.transform);
  return { d: d, x: m ? +m[1] : 0, y: m ? +m[2] : 0 };
});
var last = null, gaps = [], n = 0;
var step = function (now) {
  if (last !== null) gaps.push(now - last);
  last = now;
  for (var k = 0; k < boxes.length; k++) boxes[k].d.style.transform = 'translate(' + (boxes[k].x + n %% 60) + 'px, ' + (boxes[k].y + n %% 30) + 'px)';
  if (++n > %d) { layer.remove(); real.style.display = ''; done({ frame: window.__bench.stats(gaps.slice(2)) }); return; }
  requestAnimationFrame(step);
};
requestAnimationFrame(step);""" % FRAMES)


def typing(n):
    sync("window.__bench.put(window.__bench.items(%d, false)); return true;" % n)
    wait_for("return document.querySelectorAll('[data-item-id]').length === %d;" % n)
    sync("document.querySelector('[data-item-id=b0]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;")
    wait_for("return document.activeElement && document.activeElement.tagName === 'TEXTAREA';")
    return run("""var done = arguments[arguments.length - 1];
var field = document.activeElement, setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
var times = [], k = 0;
var key = function () {
  if (k >= 200) { field.blur(); done({ script_per_key: window.__bench.stats(times), text_length: window.__qorvelStore.getState().pageItemsMap[window.__qorvelStore.getState().currentPageId][0].text.length }); return; }
  var t = performance.now();
  setValue.call(field, field.value + String.fromCharCode(97 + (k % 26)));
  field.dispatchEvent(new Event('input', { bubbles: true }));
  times.push(performance.now() - t);
  k++;
  requestAnimationFrame(key);
};
key();""")


figures["typing_among_all"] = typing(boxes)
figures["typing_alone"] = typing(1)
# The same with the translate tab open, whose list of extracted items shows every box's text.
sync("var s = window.__qorvelStore.getState(); s.setMode('translate');"
     " window.__qorvelStore.setState({ translateOptions: Object.assign({}, s.translateOptions, { extractTranslate: true }) }); return true;")
figures["typing_among_all_with_list"] = typing(boxes)
figures["typing_alone_with_list"] = typing(1)
sync("window.__qorvelStore.getState().setMode('search'); return true;")
figures["ratios"] = {
    "group_drag_frame_median_vs_empty": figures["group_drag"]["frame"]["median"] / max(1e-9, figures["empty_page_drag"]["frame"]["median"]),
    "group_drag_frame_p95_vs_empty": figures["group_drag"]["frame"]["p95"] / max(1e-9, figures["empty_page_drag"]["frame"]["p95"]),
    "group_drag_frame_median_vs_same_boxes_copied": figures["group_drag"]["frame"]["median"] / max(1e-9, figures["same_boxes_copied"]["frame"]["median"]),
    "plain_rectangles_median_vs_empty": figures["plain_rectangles"]["frame"]["median"] / max(1e-9, figures["empty_page_drag"]["frame"]["median"]),
    "typing_among_all_vs_alone": figures["typing_among_all"]["script_per_key"]["median"] / max(1e-9, figures["typing_alone"]["script_per_key"]["median"]),
    # the engine's clock has whole milliseconds: the means tell typing costs apart
    "typing_among_all_vs_alone_mean": figures["typing_among_all"]["script_per_key"]["mean"] / max(1e-9, figures["typing_alone"]["script_per_key"]["mean"]),
    "typing_with_list_among_all_vs_alone_mean": figures["typing_among_all_with_list"]["script_per_key"]["mean"] / max(1e-9, figures["typing_alone_with_list"]["script_per_key"]["mean"]),
}
figures["uptime"] = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
print(json.dumps(figures, indent=2))
session.close()
PY
