#!/usr/bin/env bash
# Loading documents in the real engine of the program (WebKitGTK), driven through WebKitWebDriver:
# a PDF (pdf.js with its bundled worker, character maps and standard fonts), a zip of images
# (fflate) with its confirmation dialog, the thumbnail strip and the page grid. Leaves a
# screenshot of each step in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
require_front_end
start_display

export QORVEL WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import base64, io, os, sys, zipfile
import webdriver
from checks import check
import checks
from document_fixtures import make_bmp, make_pdf, make_png

session = webdriver.start()
sync, run, wait_for, shot = session.sync, session.run, session.wait_for, session.shot
check("the main page is up with its document store", session.page() is not None)

LOAD = """var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var file = new File([bytes], arguments[1], { type: arguments[2] });
window.__loadDone = false;
window.__qorvelStore.getState().handleFilesLoaded([file]).then(function () { window.__loadDone = true; });
done(true);"""

run(LOAD, base64.b64encode(make_pdf(3)).decode(), "e2e.pdf", "application/pdf")
check("the PDF loads", wait_for("return window.__loadDone"))
state = sync("var s = window.__qorvelStore.getState(); return { files: s.uploadedFiles.map(function (f) { return [f.name, f.type, f.pageCount]; }), pages: s.pages.length };")
check("one PDF file with three pages", state == {"files": [["e2e.pdf", "pdf", 3]], "pages": 3}, state)
worker = sync("var doc = window.__qorvelStore.getState().pages[0].source.doc; return doc._transport.messageHandler.comObj instanceof Worker;")
check("pdf.js parses in its own worker thread (not the page's)", worker is True, worker)

size = run("""var done = arguments[arguments.length - 1];
window.__qorvelStore.getState().getCurrentPageBase64().then(function (b64) {
  window.__page1 = b64;
  var img = new Image(); img.onload = function () { done([b64.slice(0, 5), img.naturalWidth, img.naturalHeight]); };
  img.onerror = function () { done(['undecodable']); }; img.src = 'data:image/png;base64,' + b64;
}, function (e) { done(['error', String(e)]); });""")
check("the current page renders at scale 2 (1190 x 1684 PNG)", size == ["iVBOR", 1190, 1684], size)
if os.environ["SHOTS"]:
    with open(os.path.join(os.environ["SHOTS"], "document-page1.png"), "wb") as f:
        f.write(base64.b64decode(sync("return window.__page1;")))

text = run("""var done = arguments[arguments.length - 1];
var page = window.__qorvelStore.getState().pages[0];
page.source.doc.getPage(1).then(function (p) { return p.getTextContent(); })
  .then(function (t) { done(t.items.map(function (i) { return i.str; }).join('|')); }, function (e) { done('error ' + e); });""")
check("text comes out through the bundled character maps", "Page 1" in text and "한글" in text, text)

thumbs = wait_for("var n = document.querySelectorAll('[data-testid=thumb-picture]').length; return n === 3 && n;")
check("the strip fills its three thumbnails", thumbs == 3, thumbs)
ink = run("""var done = arguments[arguments.length - 1];
var img = document.querySelector('[data-testid=thumb-picture]');
var c = document.createElement('canvas'); c.width = img.naturalWidth; c.height = img.naturalHeight;
var g = c.getContext('2d'); g.drawImage(img, 0, 0);
var d = g.getImageData(0, 0, c.width, c.height).data, dark = 0;
for (var i = 0; i < d.length; i += 4) if (d[i] < 128) dark++;
done([img.src.slice(0, img.src.indexOf(',') + 1), c.width, c.height, dark]);""")
check("a thumbnail is a PNG at scale 0.2 with the page's text drawn", ink[:3] == ["data:image/png;base64,", 119, 168] and ink[3] > 50, ink)
shot("document-pdf")

# A zip of images: the confirmation dialog, then the grid.
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    for name, rgb in [("p10.png", (200, 40, 40)), ("../P1.png", (40, 40, 200))]:
        z.writestr(name, make_png(120, 160, rgb))
    # several MB that deflate well: the zip reader inflates such entries off the page's thread
    z.writestr("scans/p2.bmp", make_bmp(1200, 1600, (40, 200, 40)))
sync("window.__qorvelStore.getState().handleClear(); return true;")
run(LOAD, base64.b64encode(buf.getvalue()).decode(), "comic.zip", "application/zip")
dialog = wait_for("var d = document.querySelector('[data-testid=confirm-dialog]'); return d && d.innerText;")
check("the zip asks before loading", bool(dialog) and "comic.zip: 3개 이미지 파일" in dialog, dialog)
shot("document-zip-confirm")
session.click("[data-testid=confirm-ok]")
check("the zip loads", wait_for("return window.__loadDone"))
state = sync("var s = window.__qorvelStore.getState(); return { files: s.uploadedFiles.map(function (f) { return f.name; }), mode: s.viewerMode, "
             "sizes: s.pages.map(function (p) { return [p.pageNumInFile, p.width, p.height]; }) };")
check("one group in natural order and the grid on",
      state == {"files": ["comic.zip (3장)"], "mode": "grid", "sizes": [[1, 120, 160], [2, 1200, 1600], [3, 120, 160]]}, state)
tiles = wait_for("var n = document.querySelectorAll('[data-testid=grid-picture]').length; return n === 3 && n;")
check("the grid shows three tiles", tiles == 3, tiles)
shot("document-zip-grid")

session.close()
sys.exit(checks.status())
PY
STATUS=$?
exit $STATUS
