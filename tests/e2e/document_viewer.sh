#!/usr/bin/env bash
# The viewer in the real engine of the program (WebKitGTK), driven through WebKitWebDriver: a PDF
# dropped on the empty state shows its page 1, zooms with the buttons and Ctrl with the wheel
# without rendering again, draws at 300 % only the part in view and the right part as it pans,
# turns to page 2 through the bottom pill, takes a rectangle drawn with the shape toolbar, takes a
# number typed into the zoom field at a click on the page, and takes 2.5 in the page field as
# page 3. Leaves a screenshot of each step in $QORVEL_SCREENSHOTS when that names a
# folder.
source "$(dirname "$0")/shell_lib.bash"
require_front_end
start_display

export QORVEL WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import base64, os, sys
import webdriver
from checks import check
import checks
from document_fixtures import make_pdf

session = webdriver.start()
sync, run, wait_for, element, shot = session.sync, session.run, session.wait_for, session.element, session.shot


STATE = """var s = window.__qorvelStore.getState();
var stage = document.querySelector('[data-testid=viewer-stage]');
var picture = document.querySelector('[data-testid=page-picture]');
return { page: s.pages.findIndex(function (p) { return p.id === s.currentPageId; }) + 1, pages: s.pages.length,
  zoom: s.zoom, stage: stage ? [parseFloat(stage.style.width), parseFloat(stage.style.height)] : null,
  picture: picture && picture.dataset.picture || null, regions: (s.regions || []).length };"""

# Dark (text) and light (paper) samples of the page picture's canvas, with its size and box.
INK = """var c = document.querySelector('[data-testid=page-picture]'), g = c.getContext('2d');
var d = g.getImageData(0, 0, c.width, c.height).data, dark = 0, light = 0, box = c.getBoundingClientRect();
for (var i = 0; i < d.length; i += 16) { if (d[i] < 100) dark++; else if (d[i] > 240) light++; }
return [c.width, c.height, dark, light, box.width, box.height];"""

check("the main page is up with its document store", session.page() is not None)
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
shown = wait_for("var r = (function () {" + STATE + "})(); return r.picture && r;")
check("page 1 is drawn on the stage", bool(shown) and shown["page"] == 1 and bool(shown["picture"]), shown)
area = sync("var a = document.querySelector('[data-testid=document-viewer]'); return [a.clientWidth, a.clientHeight];")
fit = min(area[0] / 595, area[1] / 842)
check("the stage is the page fitted into the area", shown and abs(shown["stage"][0] - 595 * fit) < 0.5 and abs(shown["stage"][1] - 842 * fit) < 0.5,
      [shown, area])
ink = sync(INK)
check("the page picture shows the white page with its dark text", ink[2] > 100 and ink[3] > ink[2], ink)
sync("window.__firstPicture = document.querySelector('[data-testid=page-picture]').dataset.picture; return true;")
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
    session.click("[aria-label='확대']")
sync("document.querySelector('[data-testid=document-viewer]').dispatchEvent(new WheelEvent('wheel', { deltaY: 120, ctrlKey: true, bubbles: true, cancelable: true })); return true;")
zoomed = wait_for("var r = (function () {" + STATE + "})(); return Math.abs(r.zoom - 1.1) < 1e-9 && r;")
check("the buttons and Ctrl with the wheel zoom to 110 %", bool(zoomed), sync(STATE))
check("the stage grows by the zoom", zoomed and abs(zoomed["stage"][0] - 595 * fit * 1.1) < 0.5, [zoomed, fit])
check("zooming renders nothing again", sync("return window.__viewerRenders;") == 0, sync("return window.__viewerRenders;"))
check("the zoom field shows 110%", "110%" in (sync("return document.querySelector('[data-testid=zoom-controls]').innerText;") or ""))
check("the reset button shows while the zoom is not 1", "원래대로" in sync("return document.querySelector('[data-testid=zoom-controls]').innerText;"))
shot("viewer-zoomed")

# At 300 % the page is far larger than the area: the picture covers the area alone, at one canvas
# pixel a display pixel, and shows the part scrolled to: the page's title near its top left, and
# plain paper at its bottom right.
SCROLL = """var v = document.querySelector('[data-testid=viewer-scroll]'); v.scrollLeft = arguments[0]; v.scrollTop = arguments[1];
return [v.scrollLeft, v.scrollTop, v.clientWidth, v.clientHeight];"""
sync("window.__qorvelStore.getState().setZoom(3); return true;")
check("the page grows to 300 %", wait_for("var r = (function () {" + STATE + "})(); return Math.abs(r.stage[0] - 595 * %r * 3) < 0.5;" % fit))
view = sync(SCROLL, 0, int(80 * fit * 3))
top_left = wait_for("var r = (function () {" + INK + "})(); return r[2] > 100 && r;")
check("at 300 % the picture is the size of the area and shows the page's title at the top left",
      bool(top_left) and top_left[:2] == view[2:] and top_left[4:] == view[2:], [top_left, view])
shot("viewer-300-top-left")
sync(SCROLL, 100000, 100000)
bottom_right = wait_for("var r = (function () {" + INK + "})(); return r[2] === 0 && r;")
check("panned to the bottom right it shows plain paper", bool(bottom_right) and bottom_right[3] > 1000, [bottom_right, sync(INK)])
shot("viewer-300-bottom-right")
check("zooming and panning rendered nothing again", sync("return window.__viewerRenders;") == 0, sync("return window.__viewerRenders;"))
sync("window.__qorvelStore.getState().setZoom(1.1); return true;")
check("back at 110 %", wait_for("var r = (function () {" + STATE + "})(); return Math.abs(r.stage[0] - 595 * %r * 1.1) < 0.5;" % fit))

# Turn to page 2 through the pill at the bottom: it shows while the pointer is over its zone.
webdriver.pointer(session.path, [("move", 0, 0, element("[data-testid=page-bottom-zone]"))])
check("the pill shows over the bottom zone", wait_for("return !!document.querySelector('[data-testid=page-pill]')"))
shot("viewer-pill")
session.click("[data-testid=page-pill] [aria-label='다음 페이지']")
turned = wait_for("var r = (function () {" + STATE + "})(); return r.page === 2 && r;")
check("the pill turns to page 2", bool(turned), sync(STATE))
picture2 = wait_for("""var p = document.querySelector('[data-testid=page-picture]').dataset.picture;
return !!p && p !== window.__firstPicture;""")
check("page 2's picture replaces page 1's, at the same zoom", bool(picture2) and turned and abs(turned["zoom"] - 1.1) < 1e-9, turned)
check("turning renders the new page once", sync("return window.__viewerRenders;") == 1, sync("return window.__viewerRenders;"))
shot("viewer-page2")

# A rectangle drawn with the shape toolbar (search mode).
session.click("[data-testid=shape-toolbar] [aria-label='사각형']")
check("the rectangle tool is on", wait_for("return window.__qorvelStore.getState().drawTool === 'rect'"))
stage = element("[data-testid=viewer-stage]")
webdriver.pointer(session.path, [("move", -60, -80, stage), ("down",), ("move", 0, -20, stage), ("move", 60, 40, stage), ("up",)])
region = wait_for("var r = window.__qorvelStore.getState().regions || []; return r.length === 1 && r[0];")
scale = sync("return Number(document.querySelector('[data-testid=viewer-stage]').dataset.scale);")
check("the drag is stored as one rectangle in page units",
      bool(region) and region["kind"] == "rect" and abs(region["w"] - 120 / scale) < 2 and abs(region["h"] - 120 / scale) < 2,
      [region, scale])
shot("viewer-rectangle")

# A number typed into the zoom field is taken when the user then clicks on the page.
session.click("[data-testid=shape-toolbar] [aria-label='사각형']")
wait_for("return window.__qorvelStore.getState().drawTool === 'select'")
session.click("[data-testid=zoom-controls] [role=button]")
check("the zoom field opens for typing", wait_for("var a = document.activeElement; return !!a && a.tagName === 'INPUT' && !!a.closest('[data-testid=zoom-controls]');"))
webdriver.keys(session.path, "a", ctrl=True)
webdriver.keys(session.path, "150")
webdriver.pointer(session.path, [("move", 40, 40, element("[data-testid=viewer-stage]")), ("down",), ("up",)])
check("a click on the page ends the typing and takes the number", wait_for("return window.__qorvelStore.getState().zoom === 1.5"),
      sync("return window.__qorvelStore.getState().zoom;"))
check("and closes the field", wait_for("return !document.querySelector('[data-testid=zoom-controls] input')"))
shot("viewer-zoom-typed")

# A fractional number in the bottom page field goes to the closest page, halves upwards.
webdriver.pointer(session.path, [("move", 0, 0, element("[data-testid=page-bottom-zone]"))])
wait_for("return !!document.querySelector('[data-testid=page-pill]')")
session.click("[data-testid=page-pill] [role=button]")
wait_for("var a = document.activeElement; return !!a && a.tagName === 'INPUT' && !!a.closest('[data-testid=page-pill]');")
webdriver.keys(session.path, "a", ctrl=True)
webdriver.keys(session.path, "2.5\ue007")
check("2.5 in the bottom page field shows page 3", wait_for("var r = (function () {" + STATE + "})(); return r.page === 3 && r;"), sync(STATE))
shot("viewer-page-field-fraction")

# The viewer's texts follow the interface language.
LABELS = """return [].map.call(document.querySelectorAll('[data-testid=shape-toolbar] button, [data-testid=zoom-controls] button'),
  function (b) { return b.getAttribute('aria-label') || b.innerText; });"""
for lang, expected in [("EN", ["Rectangle", "Circle", "Pen", "Clear all shapes", "Hide toolbar", "Zoom out", "Zoom in", "Reset"]),
                       ("JP", ["四角形", "円", "ペン", "すべての図形を消去", "ツールバーを隠す", "縮小", "拡大", "元に戻す"])]:
    sync("window.__qorvelStore.getState().setUiLang(arguments[0]); return true;", lang)
    labels = wait_for("var l = (function () {" + LABELS + "})(); return l.indexOf(arguments[0]) >= 0 && l;".replace("arguments[0]", repr(expected[0])))
    check("the toolbar and zoom controls speak " + lang, bool(labels) and all(e in labels for e in expected), labels)
shot("viewer-japanese")

session.close()
sys.exit(checks.status())
PY
