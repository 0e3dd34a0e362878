#!/usr/bin/env bash
# Image pages in the viewer of the real program (WebKitGTK): the viewer lets go of the picture of
# a page it has turned away from, and the page it turns to (also one it showed before) is still
# drawn at 300 % and as it pans. Three pages of coloured cells, told apart by a corner pixel, are
# turned through 1, 2, 3 and back to 1; at each the canvas is sampled at its centre. Leaves a
# screenshot of each turn in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
require_front_end
start_display

export QORVEL WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import sys
import webdriver
from checks import check
import checks

session = webdriver.start()
sync, run, wait_for, shot = session.sync, session.run, session.wait_for, session.shot
check("the main page is up with its document store", session.page() is not None)

# Cell (col, row) of 100 x 100 page units has colour (20 + 30 col, 20 + 40 row, 200 - 10 col).
run("""var done = arguments[arguments.length - 1], s = window.__qorvelStore;
function cells(mark) {
  var c = document.createElement('canvas'); c.width = 800; c.height = 600; var g = c.getContext('2d');
  for (var col = 0; col < 8; col++) for (var row = 0; row < 6; row++) {
    g.fillStyle = 'rgb(' + (20 + col * 30) + ',' + (20 + row * 40) + ',' + (200 - col * 10) + ')';
    g.fillRect(col * 100, row * 100, 100, 100);
  }
  g.fillStyle = 'rgb(' + mark + ',0,0)'; g.fillRect(799, 599, 1, 1);
  return c.toDataURL('image/png');
}
[1, 2, 3].forEach(function (mark) { s.getState().handleImageLoaded(cells(mark), 800, 600, 'cells' + mark + '.png'); });
s.getState().setViewerMode('single');
done(s.getState().pages.length);""")
ids = sync("return window.__qorvelStore.getState().pages.map(function (p) { return p.id; });")
check("three image pages are in", len(ids) == 3, ids)

SHOWN = "var c = document.querySelector('[data-testid=page-picture]'); return c && c.style.display !== 'none' && c.dataset.picture || null;"
# The colour at the canvas's centre and the colour of the cell under it, once the stage is at 300 %
# of its fit (its scale is page units to pixels).
CENTRE = """var c = document.querySelector('[data-testid=page-picture]'), stage = document.querySelector('[data-testid=viewer-stage]');
if (!c || c.style.display === 'none' || Math.abs(window.__qorvelStore.getState().zoom - 3) > 1e-9) return null;
var box = c.getBoundingClientRect(), at = stage.getBoundingClientRect(), scale = Number(stage.dataset.scale);
if (Math.abs(parseFloat(stage.style.width) - 800 * scale) > 1) return null;
var page = [(box.left + box.width / 2 - at.left) / scale, (box.top + box.height / 2 - at.top) / scale];
var px = c.getContext('2d').getImageData(Math.floor(c.width / 2), Math.floor(c.height / 2), 1, 1).data;
var col = Math.floor(page[0] / 100), row = Math.floor(page[1] / 100);
return { seen: [px[0], px[1], px[2], px[3]], cell: [20 + col * 30, 20 + row * 40, 200 - col * 10, 255], page: page,
  edge: page[0] % 100 < 5 || page[0] % 100 > 95 || page[1] % 100 < 5 || page[1] % 100 > 95 };"""
# Scrolls the centre of the area onto page point (x, y).
PAN = """var v = document.querySelector('[data-testid=viewer-scroll]'), stage = document.querySelector('[data-testid=viewer-stage]');
var scale = Number(stage.dataset.scale), at = stage.getBoundingClientRect(), area = v.getBoundingClientRect();
v.scrollLeft += at.left + arguments[0] * scale - (area.left + v.clientWidth / 2);
v.scrollTop += at.top + arguments[1] * scale - (area.top + v.clientHeight / 2);
v.dispatchEvent(new Event('scroll')); return true;"""

for n, page_id in enumerate([ids[0], ids[1], ids[2], ids[0]]):
    before = sync(SHOWN)
    sync("window.__qorvelStore.setState({ currentPageId: arguments[0], zoom: 1 }); return true;", page_id)
    shown = wait_for("var now = (function () {" + SHOWN + "})(); return now && now !== arguments[0] && now;".replace("arguments[0]", repr(before)), 20)
    check("page %d of the turns shows its own picture" % (n + 1), bool(shown), [before, shown])
    sync("window.__qorvelStore.setState({ zoom: 3 }); return true;")
    wait_for("return Math.abs(parseFloat(document.querySelector('[data-testid=viewer-stage]').style.width) - 800 * Number(document.querySelector('[data-testid=viewer-stage]').dataset.scale)) < 1 && window.__qorvelStore.getState().zoom === 3;", 20)
    # A pan onto the middle of cell (2 + n, 1 + n), away from the cells' edges.
    sync(PAN, 250 + 100 * n, 150 + 100 * n)
    centre = wait_for("var r = (function () {" + CENTRE + "})(); return r && !r.edge && r.seen.join() === r.cell.join() && r;", 20)
    check("page %d of the turns is drawn at 300 %% as it pans" % (n + 1), bool(centre), sync(CENTRE))
    shot("image-turn-%d" % (n + 1))

session.close()
sys.exit(checks.status())
PY
