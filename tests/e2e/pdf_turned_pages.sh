#!/usr/bin/env bash
# A PDF whose pages are turned (/Rotate 90 and 270) and cropped, in text mode, in the real test
# program against the loopback cloud: the line the cloud receives sits where the page shows its
# text, the viewer shows the rebuilt translated PDF without the thumbnail strip beside it, and the
# downloaded file carries the translation upright over the original, checked with pdftotext and
# pdftoppm. Leaves screenshots (and the file) in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
for tool in qpdf pdftotext pdftoppm; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
start_display
install_recording_browser
start_loopback

use_download_dir "Downloads"

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}" FIXTURES="$(dirname "$0")"
python3 - <<'PY'
import json, os, re, shutil, subprocess, sys
import webdriver
import loopback
import checks
from checks import check
from signed_in import sign_in
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import TURNED_TEXT, make_turned_pdf

DOWNLOADS = os.environ["DOWNLOADS"]
session = webdriver.start(os.environ["QORVEL_TEST"])
sync, wait_for, shot, click = session.sync, session.wait_for, session.shot, session.click_testid


state = session.state


def strip_shown():
    return sync("return !!document.querySelector('[data-testid=thumbnail-strip]')")


def sent_lines():
    out = []
    for r in loopback.requests("/functions/v1/quick-action"):
        body = json.loads(r["body"] or "{}")
        if body.get("pdf_text_translate") is True:
            out.extend(body.get("pdf_items") or [])
    return out


def words(path):
    """pdftotext's words of page 1 with their boxes, in points from the crop box's top-left corner, page turned as shown."""
    out = subprocess.run(["pdftotext", "-bbox", "-cropbox", "-f", "1", "-l", "1", path, "-"], capture_output=True, text=True).stdout
    return [(m[4], *map(float, m[0:4])) for m in re.findall(r'<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>', out)]


def ink(path):
    """Size of page 1 as pdftoppm shows it at 72 dpi, and the box of its dark pixels (left, top, right, bottom)."""
    prefix = os.path.join(os.environ["WORK"], "ink")
    subprocess.run(["pdftoppm", "-gray", "-cropbox", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, prefix], check=True)
    with open(prefix + ".pgm", "rb") as f:
        data = f.read()
    head = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h = int(head[1]), int(head[2])
    px = data[head.end():]
    dark = [(i % w, i // w) for i in range(w * h) if px[i] < 128]
    box = (min(x for x, _ in dark), min(y for _, y in dark), max(x for x, _ in dark) + 1, max(y for _, y in dark) + 1) if dark else None
    return (w, h), box


handle = session.pages(labels=("main",)).get("main")
check("the main page is up", handle is not None)
session.switch(handle)
wait_for("return !!window.__qorvelStore && window.__qorvelStore.getState().auth.loading === false")
check("the translate tab opens", click("mode-tab-translate") and wait_for("return !!document.querySelector('[data-testid=translate-controls]')"))
check("the sign-in ends with a session", sign_in(sync, click))

state("s.setPdfProcessMode('text')")
check("a PDF of two turned pages loads", session.load_file(make_turned_pdf(), "turned.pdf", "application/pdf"))
# What the viewer's stage draws of the page: drawn text, not a blank or half-drawn stage.
sync("""window.viewerPicture = function () {
  var c = document.querySelector('[data-testid=viewer-area] canvas');
  if (!c || !c.width || !c.height) return null;
  var px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, dark = 0;
  for (var i = 0; i < px.length; i += 4 * 7) if (px[i] < 100 && px[i + 1] < 100 && px[i + 2] < 100 && px[i + 3] > 200) dark++;
  return dark > 20 ? c.toDataURL() : null;
}; return true;""")
check("the viewer draws the first page", wait_for("var p = viewerPicture(); return !!p && (window.__original = p, true)", 30))
check("the thumbnail strip stands beside the two pages", wait_for("return !!document.querySelector('[data-testid=thumbnail-strip]')", 20))
shot("pdf-turned-pages")

# Page 1 is turned by 90 with its CropBox at (40, 60): its line starts 140 points from the left of
# what the reader sees and has its baseline 260 points from the top (0.88 × 20 above it, 0.22 × 20
# below, 172.3 long).
LINE = {"x": 140, "y": 242, "w": 172, "h": 22}
loopback.control("clear")
loopback.control("answer", {"operation": "pdf_text_translate", "body": {"patches": [
    dict(LINE, text="번역된 한 줄", original=TURNED_TEXT, font_size=20)]}})
click("translate-run")
if wait_for("return !!document.querySelector('[data-testid=setup-start]')", 20):
    click("setup-current")
    click("setup-start")
check("the page gets its translated item", wait_for("var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).length === 1", 60))
sent = sent_lines()
check("the cloud received the page's one line", [l.get("text") for l in sent] == [TURNED_TEXT], sent)
check("at the place the turned, cropped page shows it", len(sent) == 1 and all(abs(sent[0][k] - v) <= 1 for k, v in LINE.items()), sent)
check("underlined, from the stroke under it", state("s.pageItemsMap[s.currentPageId][0].underline") is True)

check("the viewer shows the rebuilt translated PDF", wait_for("var d = window.__qorvelStore.getState().translatedPdfDoc; return !!d && d.numPages === 2", 90))
check("the thumbnail strip steps aside meanwhile", wait_for("return !document.querySelector('[data-testid=thumbnail-strip]')", 20))
check("the viewer draws the translated page in place of the page and its box",
      wait_for("var p = viewerPicture(); return !document.querySelector('[data-item-id]') && !!p && p !== window.__original", 60))
shot("pdf-turned-translated")

check("the download button appears", wait_for("return !!document.querySelector('[data-testid=export-download]')", 20))
click("export-download")
path = os.path.join(DOWNLOADS, "turned_KO_translated.pdf")
landed = webdriver.eventually(lambda: os.path.exists(path) and not any(n.endswith(".part") for n in os.listdir(DOWNLOADS)), 60, every=0.1)
check("the translated PDF lands in the download folder", landed, os.listdir(DOWNLOADS))
if landed:
    if os.environ["SHOTS"]:
        shutil.copy(path, os.environ["SHOTS"])
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check("qpdf finds it sound", r.returncode == 0, (r.stdout + r.stderr)[-400:])
    found = words(path)
    first = next((w for w in found if w[0] == "번역된"), None)
    check("pdftotext finds the translation on page 1", first is not None, found)
    if first:
        _, x0, y0, x1, y1 = first
        check("set across the page as the reader sees it, not down", x1 - x0 > 1.5 * (y1 - y0), first)
        check("where the original line was", abs(x0 - (LINE["x"] + 1)) <= 1.5 and LINE["y"] - 3 < (y0 + y1) / 2 < LINE["y"] + LINE["h"] + 3, first)
    size, box = ink(path)
    check("the page keeps the shape the reader sees (700 × 540)", size == (700, 540), size)
    check("its only ink is the translation, inside the line's box: the original is whited out", box is not None and
          box[0] >= LINE["x"] - 1 and box[1] >= LINE["y"] - 4 and box[3] <= LINE["y"] + LINE["h"] + 4
          and box[2] < LINE["x"] + LINE["w"] * 0.75, box)

state("s.setPdfProcessMode('image')")
check("in image mode the pages and the strip come back", wait_for("return window.__qorvelStore.getState().translatedPdfDoc === null && !!document.querySelector('[data-testid=thumbnail-strip]')", 20))
shot("pdf-turned-image-mode")

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
