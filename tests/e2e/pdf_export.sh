#!/usr/bin/env bash
# The translated PDF in the real test program against the loopback cloud (which serves the export
# fonts): a PDF page is translated in text mode, the viewer shows the rebuilt translated PDF, the
# preview shows its pages and steps through them, and downloads land in the download folder the
# desktop names, a second one of the same name as " (2)", a hostile name inside the folder, and a
# folder that cannot be used is reported in the log. The files are checked with qpdf and
# pdftotext. Leaves screenshots in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
for tool in qpdf pdftotext; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
start_display
install_recording_browser
start_loopback

use_download_dir "Fetched files"

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}" FIXTURES="$(dirname "$0")"
python3 - <<'PY'
import base64, os, shutil, subprocess, sys, time
import webdriver
from webdriver import call
import loopback
import checks
from checks import check
from signed_in import sign_in
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import make_pdf

DOWNLOADS = os.environ["DOWNLOADS"]
KEY = {"ArrowUp": "\ue013", "ArrowDown": "\ue015", "PageDown": "\ue00f", "Escape": "\ue00c"}

session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run, wait_for, shot, click = session.sync, session.run, session.wait_for, session.shot, session.click_testid
s = session.path


def element(testid):
    return session.element("[data-testid=%s]" % testid)


def key(name):
    call("POST", s + "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": KEY[name]}, {"type": "keyUp", "value": KEY[name]}]}]})
    call("DELETE", s + "/actions")


state = session.state


def lines():
    return state("s.chatMessages.filter(function (m) { return m.role === 'system'; }).map(function (m) { return m.content; })")


load = session.load_file


def downloads():
    return sorted(os.listdir(DOWNLOADS)) if os.path.isdir(DOWNLOADS) else []


def partial(name):
    """A download still being written: the program's hidden ".NAME.XXXXXX.part", or the web
    engine's own "....part.wkdownload" beside it."""
    return name.startswith(".") and ".part" in name


def settled_with_one_more(before):
    """One listing of the folder holding no partial file and exactly one file more than `before`."""
    names = downloads()
    return not any(partial(n) for n in names) and len(set(names) - before) == 1


def landed(name, limit=60):
    """The path of `name` in the download folder once it is there and no partial file is left."""
    path = os.path.join(DOWNLOADS, name)
    done = lambda: os.path.exists(path) and not any(partial(n) for n in downloads())
    return path if webdriver.eventually(done, limit, every=0.1) else None


def pdf_text(path):
    return subprocess.run(["pdftotext", "-raw", path, "-"], capture_output=True, text=True).stdout


def qpdf_ok(path):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    return r.returncode == 0, (r.stdout + r.stderr)[-400:]


def page_download(name, data=b"%PDF-1.4\n%%EOF\n"):
    """A download the page starts itself, the way the export does, under a name of its choosing."""
    sync("""var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
var a = document.createElement('a');
a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/pdf' }));
a.download = arguments[1];
document.body.appendChild(a); a.click(); a.remove(); return true;""", base64.b64encode(data).decode(), name)


handle = session.pages(labels=("main",)).get("main")
check("the main page is up", handle is not None)
session.switch(handle)
wait_for("return !!window.__qorvelStore && window.__qorvelStore.getState().auth.loading === false")
check("the translate tab opens", click("mode-tab-translate") and wait_for("return !!document.querySelector('[data-testid=translate-controls]')"))
check("the sign-in ends with a session", sign_in(sync, click))

# ---- a PDF page translated in text mode ----
state("s.setPdfProcessMode('text')")
check("a two-page PDF loads", load(make_pdf(2), "report.pdf", "application/pdf"))
check("its bytes are kept for the export", state("s.uploadedFiles[0].rawData.length") == len(make_pdf(2)))
check("no export buttons before a translation", not element("export-buttons"))
# What the viewer's stage draws of the page before it is translated.
sync("""window.viewerPicture = function () {
  var c = document.querySelector('[data-testid=viewer-area] canvas');
  if (!c || !c.width || !c.height) return null;
  var px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, dark = 0;
  for (var i = 0; i < px.length; i += 4 * 7) if (px[i] < 100 && px[i + 1] < 100 && px[i + 2] < 100 && px[i + 3] > 200) dark++;
  return dark > 200 ? c.toDataURL() : null;  // drawn text, not a blank or half-drawn stage
}; return true;""")
check("the viewer draws the page", wait_for("var p = viewerPicture(); return !!p && (window.__original = p, true)", 30))
loopback.control("clear")
loopback.control("answer", {"operation": "pdf_text_translate", "body": {"patches": [
    {"text": "번역된 첫 줄", "x": 60, "y": 92, "w": 300, "h": 70, "font_size": 20},
    {"text": "Translated line", "x": 60, "y": 207, "w": 300, "h": 44, "font_size": 20}]}})
click("translate-run")
if wait_for("return !!document.querySelector('[data-testid=setup-start]')", 20):
    click("setup-current")
    click("setup-start")
check("the page gets two translated items", wait_for("var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).length === 2"))
check("the preview and download buttons appear", wait_for("return !!document.querySelector('[data-testid=export-buttons]')"))
check("their labels", [sync("return document.querySelector('[data-testid=%s]').textContent" % t) for t in ("export-preview", "export-download")]
      == ["결과 미리보기", "다운로드"])
check("the viewer shows the rebuilt translated PDF", wait_for("var d = window.__qorvelStore.getState().translatedPdfDoc; return !!d && d.numPages === 2", 90))
check("the rebuild fetched the Korean font from the cloud",
      any(r["path"].endswith("/fonts/NanumGothic.ttf") for r in loopback.requests("/fonts/NanumGothic.ttf")))
check("the viewer draws the translated page in place of the page and its boxes",
      wait_for("var p = viewerPicture(); return !document.querySelector('[data-item-id]') && !!p && p !== window.__original", 60))
shot("pdf-export-buttons")


# ---- the preview ----
click("export-preview")
check("the preview opens", wait_for("return !!document.querySelector('[data-testid=pdf-preview]')", 10))
check("it shows both pages", wait_for("return document.querySelectorAll('[data-testid=pdf-preview-sheet] img').length === 2", 90))
check("each page is a JPEG at 1.5 times its size", wait_for("""var i = document.querySelector('[data-page="1"] img');
return i && i.complete && i.naturalWidth === 892 && i.src.indexOf('data:image/jpeg') === 0"""), sync("var i = document.querySelector('[data-page=\"1\"] img'); return i && [i.naturalWidth, i.src.slice(0, 20)]"))
check("its title names the result", sync("return document.querySelector('[data-testid=pdf-preview-file]').textContent") == "· report_KO_translated.pdf")
check("it counts as an open dialog", state("s.openDialog && s.openDialog.kind") == "pdfPreview")
field = "return document.querySelector('[data-testid=pdf-preview-page]').value"
click("pdf-preview-next")
check("the next button goes to page 2", wait_for(field + " === '2'", 10))
check("and scrolls it into view", wait_for("""var l = document.querySelector('[data-testid=pdf-preview-list]').getBoundingClientRect();
var p = document.querySelector('[data-page="2"]').getBoundingClientRect(); return p.top < l.top + l.height / 2;""", 10))
shot("pdf-export-preview")

key("ArrowUp")
check("Arrow Up goes back to page 1", wait_for(field + " === '1'", 10))
key("PageDown")
check("Page Down goes to page 2", wait_for(field + " === '2'", 10))

# ---- downloads ----
before = set(downloads())
click("pdf-preview-download")
first = landed("report_KO_translated.pdf")
check("the preview's download lands in the desktop's download folder", first is not None, downloads())
key("Escape")
check("Escape closes the preview", wait_for("return !document.querySelector('[data-testid=pdf-preview]') && !window.__qorvelStore.getState().openDialog", 10))

click("export-download")
second = landed("report_KO_translated (2).pdf")
check("a second download of the same name gets ' (2)'", second is not None, downloads())
check("the log has the export's start and result",
      wait_for("return window.__qorvelStore.getState().exportingPdf === false") and
      lines()[-2:] == ["📥 번역본 PDF 생성 중... (폰트 다운로드 포함, 첫 실행 시 5~15초)", "✅ 2개 항목, 2페이지 export 완료"], lines()[-3:])
check("nothing else was written to the folder", set(downloads()) - before == {"report_KO_translated.pdf", "report_KO_translated (2).pdf"}, downloads())
shot("pdf-export-downloaded")

for path in (first, second):
    if not path:
        continue
    ok, detail = qpdf_ok(path)
    check("qpdf finds %s sound" % os.path.basename(path), ok, detail)
    text = " ".join(pdf_text(path).split())  # the long line is wrapped in its box
    check("%s carries the translated text" % os.path.basename(path), "번역된 첫 줄" in text and "Translated line" in text, text[:400])
    pages = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True).stdout.strip()
    if os.environ["SHOTS"]:
        shutil.copy(path, os.environ["SHOTS"])
    check("%s keeps the two pages" % os.path.basename(path), pages == "2", pages)
if first and second:
    with open(first, "rb") as a, open(second, "rb") as b:
        check("the first file was not replaced by the second", a.read()[:5] == b"%PDF-" and os.path.getsize(first) > 1000)

# ---- names from the page that try to leave the folder ----
home = os.environ["HOME"]
for name in ("../../escape.pdf", "../outside.pdf", ".hidden.pdf"):
    before = set(downloads())
    page_download(name)
    check("a download named %r lands inside the folder" % name,
          webdriver.eventually(lambda: settled_with_one_more(before), 30),
          downloads())
    new = sorted(set(downloads()) - before)
    check("under a plain visible name (%s)" % new, len(new) == 1 and "/" not in new[0] and not new[0].startswith("."), new)
check("nothing landed outside it", not any(os.path.exists(os.path.join(d, n)) for d in (home, os.path.dirname(DOWNLOADS), os.environ["WORK"])
                                            for n in ("escape.pdf", "outside.pdf", ".hidden.pdf")))

# ---- a download folder that cannot be used ----
moved = DOWNLOADS + ".kept"
os.rename(DOWNLOADS, moved)
open(DOWNLOADS, "w").close()  # a plain file where the folder should be
page_download("blocked.pdf")
check("a download that cannot be saved is reported in the log",
      wait_for("return window.__qorvelStore.getState().chatMessages.some(function (m) { return m.content.indexOf('❌ 다운로드 실패: blocked.pdf — ') === 0; })", 30),
      lines()[-2:])
os.remove(DOWNLOADS)
os.rename(moved, DOWNLOADS)
sync("var t = document.querySelector('[data-testid=translate-tab]'); t.scrollTop = t.scrollHeight; return true;")
shot("pdf-export-download-failed")

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
