#!/usr/bin/env bash
# The viewer in the real engine of the program (WebKitGTK), driven through WebKitWebDriver: a PDF
# dropped on the empty state shows its page 1, zooms with the buttons and Ctrl with the wheel
# without rendering again, turns to page 2 through the bottom pill, and takes a rectangle drawn
# with the shape toolbar. Leaves a screenshot of each step in $QORVEL_SCREENSHOTS when that names a
# folder.
source "$(dirname "$0")/shell_lib.bash"
start_display

PORT="$(free_port)"
WebKitWebDriver --port="$PORT" >"$WORK/driver.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do curl -s "http://127.0.0.1:$PORT/status" >/dev/null && break; sleep 0.05; done

export PORT QORVEL SHOTS="${QORVEL_SCREENSHOTS:-}" FIXTURES="$(dirname "$0")"
python3 - <<'PY'
import base64, os, subprocess, sys, time
from webdriver import call
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import make_pdf

failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else "  " + str(detail)), flush=True)
    failures += 0 if ok else 1


session = call("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
    "binary": os.environ["QORVEL"], "args": ["--automation"]}}}})
sid = session["sessionId"]
s = "/session/" + sid


def sync(script, *args):
    return call("POST", s + "/execute/sync", {"script": script, "args": list(args)})


def run(script, *args):
    return call("POST", s + "/execute/async", {"script": script, "args": list(args)})


def wait_for(script, limit=60):
    for _ in range(limit * 10):
        value = sync(script)
        if value:
            return value
        time.sleep(0.1)
    return sync(script)


def main_page():
    for _ in range(100):
        for h in call("GET", s + "/window/handles"):
            call("POST", s + "/window", {"handle": h})
            if sync("return !!window.__qorvelStore && window.__QORVEL__.label === 'main'") is True:
                return h
        time.sleep(0.1)
    return None


def element(css):
    found = call("POST", s + "/element", {"using": "css selector", "value": css})
    return list(found.values())[0] if isinstance(found, dict) and found else None


def shot(name):
    if os.environ["SHOTS"]:
        subprocess.run(["import", "-window", "root", os.path.join(os.environ["SHOTS"], name + ".png")], check=False)


def pointer(actions):
    call("POST", s + "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                               "actions": actions}]})


STATE = """var s = window.__qorvelStore.getState();
var stage = document.querySelector('[data-testid=viewer-stage]');
var image = window.Konva && window.Konva.stages[0] ? window.Konva.stages[0].findOne('Image') : null;
return { page: s.pages.findIndex(function (p) { return p.id === s.currentPageId; }) + 1, pages: s.pages.length,
  zoom: s.zoom, stage: stage ? [parseFloat(stage.style.width), parseFloat(stage.style.height)] : null,
  picture: image && image.image() ? image.image().src.length : 0, regions: (s.regions || []).length };"""

handle = main_page()
if handle is None and sync("return document.getElementById('root') === null") is True:
    print("skip: the program was built with its small built-in page (QORVEL_WEB=OFF)")
    call("DELETE", s)
    raise SystemExit(77)
check("the main page is up with its document store", handle is not None)
check("the empty viewer offers its drop zone", wait_for("var z = document.querySelector('[data-testid=empty-drop-zone]'); return z && z.innerText;"))
shot("viewer-empty")

# Drop a PDF on the empty state as a file drag would.
run("""var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var data = new DataTransfer();
data.items.add(new File([bytes], 'viewer.pdf', { type: 'application/pdf' }));
var zone = document.querySelector('[data-testid=empty-drop-zone]');
zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
zone.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
done(true);""", base64.b64encode(make_pdf(3)).decode())
check("the dropped PDF becomes three pages", wait_for("return window.__qorvelStore.getState().pages.length === 3"))

# Page 1 drawn: the picture is on the stage, 595 x 842 points fitted into the area.
shown = wait_for("var r = (function () {" + STATE + "})(); return r.picture > 0 && r;")
check("page 1 is drawn on the stage", bool(shown) and shown["page"] == 1 and shown["picture"] > 0, shown)
area = sync("var a = document.querySelector('[data-testid=document-viewer]'); return [a.clientWidth, a.clientHeight];")
fit = min(area[0] / 595, area[1] / 842)
check("the stage is the page fitted into the area", shown and abs(shown["stage"][0] - 595 * fit) < 0.5 and abs(shown["stage"][1] - 842 * fit) < 0.5,
      [shown, area])
ink = run("""var done = arguments[arguments.length - 1];
var c = document.querySelector('[data-testid=viewer-stage] canvas'), g = c.getContext('2d');
var d = g.getImageData(0, 0, c.width, c.height).data, dark = 0, light = 0;
for (var i = 0; i < d.length; i += 16) { if (d[i] < 100) dark++; else if (d[i] > 240) light++; }
done([c.width, c.height, dark, light]);""")
check("the stage's canvas shows the white page with its dark text", ink[2] > 100 and ink[3] > ink[2], ink)
sync("window.__firstPicture = window.Konva.stages[0].findOne('Image').image().src; return true;")
# Count the page renders at the viewer's scale 2 from here on (the strip's thumbnails use 0.2).
run("""var done = arguments[arguments.length - 1];
window.__qorvelStore.getState().pages[0].source.doc.getPage(1).then(function (page) {
  var proto = Object.getPrototypeOf(page), render = proto.render;
  window.__viewerRenders = 0;
  proto.render = function (params) { if (params.viewport.scale === 2) window.__viewerRenders++; return render.apply(this, arguments); };
  done(true);
});""")
shot("viewer-page1")

# Zoom: "+" twice, Ctrl with the wheel once down; the page is never rendered again.
for _ in range(2):
    call("POST", s + "/element/%s/click" % element("[aria-label='확대']"), {})
sync("document.querySelector('[data-testid=document-viewer]').dispatchEvent(new WheelEvent('wheel', { deltaY: 120, ctrlKey: true, bubbles: true, cancelable: true })); return true;")
zoomed = wait_for("var r = (function () {" + STATE + "})(); return Math.abs(r.zoom - 1.1) < 1e-9 && r;")
check("the buttons and Ctrl with the wheel zoom to 110 %", bool(zoomed), sync(STATE))
check("the stage grows by the zoom", zoomed and abs(zoomed["stage"][0] - 595 * fit * 1.1) < 0.5, [zoomed, fit])
check("zooming renders nothing again", sync("return window.__viewerRenders;") == 0, sync("return window.__viewerRenders;"))
check("the zoom field shows 110%", "110%" in (sync("return document.querySelector('[data-testid=zoom-controls]').innerText;") or ""))
check("the reset button shows while the zoom is not 1", "원래대로" in sync("return document.querySelector('[data-testid=zoom-controls]').innerText;"))
shot("viewer-zoomed")

# Turn to page 2 through the pill at the bottom: it shows while the pointer is over its zone.
zone = element("[data-testid=page-bottom-zone]")
pointer([{"type": "pointerMove", "duration": 0, "origin": {"element-6066-11e4-a52e-4f735466cecf": zone}, "x": 0, "y": 0}])
check("the pill shows over the bottom zone", wait_for("return !!document.querySelector('[data-testid=page-pill]')", 10))
shot("viewer-pill")
call("POST", s + "/element/%s/click" % element("[data-testid=page-pill] [aria-label='다음 페이지']"), {})
turned = wait_for("var r = (function () {" + STATE + "})(); return r.page === 2 && r;")
check("the pill turns to page 2", bool(turned), sync(STATE))
picture2 = wait_for("""var img = window.Konva.stages[0].findOne('Image').image();
return img && img.src !== window.__firstPicture && img.src.length;""")
check("page 2's picture replaces page 1's, at the same zoom", bool(picture2) and turned and abs(turned["zoom"] - 1.1) < 1e-9, turned)
check("turning renders the new page once", sync("return window.__viewerRenders;") == 1, sync("return window.__viewerRenders;"))
shot("viewer-page2")

# A rectangle drawn with the shape toolbar (search mode).
call("POST", s + "/element/%s/click" % element("[data-testid=shape-toolbar] [aria-label='사각형']"), {})
check("the rectangle tool is on", wait_for("return window.__qorvelStore.getState().drawTool === 'rect'", 10))
stage = element("[data-testid=viewer-stage]")
origin = {"element-6066-11e4-a52e-4f735466cecf": stage}
pointer([
    {"type": "pointerMove", "duration": 0, "origin": origin, "x": -60, "y": -80},
    {"type": "pointerDown", "button": 0},
    {"type": "pointerMove", "duration": 100, "origin": origin, "x": 0, "y": -20},
    {"type": "pointerMove", "duration": 100, "origin": origin, "x": 60, "y": 40},
    {"type": "pointerUp", "button": 0},
])
region = wait_for("var r = window.__qorvelStore.getState().regions || []; return r.length === 1 && r[0];", 10)
scale = sync("return Number(document.querySelector('[data-testid=viewer-stage]').dataset.scale);")
check("the drag is stored as one rectangle in page units",
      bool(region) and region["kind"] == "rect" and abs(region["w"] - 120 / scale) < 2 and abs(region["h"] - 120 / scale) < 2,
      [region, scale])
shot("viewer-rectangle")

# The viewer's texts follow the interface language.
LABELS = """return [].map.call(document.querySelectorAll('[data-testid=shape-toolbar] button, [data-testid=zoom-controls] button'),
  function (b) { return b.getAttribute('aria-label') || b.innerText; });"""
for lang, expected in [("EN", ["Rectangle", "Circle", "Pen", "Clear all shapes", "Hide toolbar", "Zoom out", "Zoom in", "Reset"]),
                       ("JP", ["四角形", "円", "ペン", "すべての図形を消去", "ツールバーを隠す", "縮小", "拡大", "元に戻す"])]:
    sync("window.__qorvelStore.getState().setUiLang(arguments[0]); return true;", lang)
    labels = wait_for("var l = (function () {" + LABELS + "})(); return l.indexOf(arguments[0]) >= 0 && l;".replace("arguments[0]", repr(expected[0])), 10)
    check("the toolbar and zoom controls speak " + lang, bool(labels) and all(e in labels for e in expected), labels)
shot("viewer-japanese")

call("DELETE", s)
raise SystemExit(1 if failures else 0)
PY
STATUS=$?
exit $STATUS
