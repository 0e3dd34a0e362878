#!/usr/bin/env bash
# A cleared document leaves the real program's page (WebKitGTK): after the drop area's clear-all
# button the page process collects the document's pages and files within seconds, though the page
# allocates nothing more that would make the engine collect of its own accord. Cleared once from
# the single view with its thumbnail strip and once from the page grid, each with image pages and
# a PDF. Also where the page process's extension was written: one folder, the user's only. Leaves
# a screenshot before and after each clear in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
require_front_end
start_display

export QORVEL WORK XDG_CACHE_HOME SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import glob, os, stat, sys
import webdriver
from checks import check
import checks
from document_fixtures import make_pdf, make_png

session = webdriver.start()
sync, run, wait_for = session.sync, session.run, session.wait_for
check("the main page is up with its document store", session.page() is not None)
check("the page process offers the page a full collection",
      sync("return typeof window.__qorvelReleaseMemory") == "function")

folders = glob.glob(os.path.join(os.environ["XDG_CACHE_HOME"], "*", "page-extension-*"))
modes = [(stat.S_IMODE(os.stat(f).st_mode), stat.S_IMODE(os.stat(os.path.join(f, "qorvel-page-memory.so")).st_mode))
         for f in folders if os.path.exists(os.path.join(f, "qorvel-page-memory.so"))]
check("the extension sits alone in a folder of the user's own, read-only",
      modes == [(0o700, 0o500)] and os.listdir(folders[0]) == ["qorvel-page-memory.so"], (folders, modes))

PICTURE = {"single": "thumb-picture", "grid": "grid-picture"}
for view in ("single", "grid"):
    check(view + ": a PDF loads", session.load_file(make_pdf(3), "three.pdf", "application/pdf"))
    for n, rgb in enumerate([(200, 40, 40), (40, 200, 40), (40, 40, 200)]):
        session.load_file(make_png(600, 800, rgb), "page%d.png" % n, "image/png")
    counts = sync("var s = window.__qorvelStore.getState(); s.setViewerMode(arguments[0]);"
                  "return [s.pages.length, s.uploadedFiles.length];", view)
    shown = wait_for("return document.querySelectorAll('[data-testid=%s]').length > 0" % PICTURE[view], 30)
    check(view + ": the pages are in and shown", counts == [6, 4] and bool(shown), counts)
    session.shot("memory-%s-loaded" % view)
    sync("""var seen = window.__seen = { pages: 0, files: 0 }, s = window.__qorvelStore.getState();
window.__watch = new FinalizationRegistry(function (what) { seen[what] += 1; });
s.pages.forEach(function (page) { window.__watch.register(page, 'pages'); });
s.uploadedFiles.forEach(function (file) { window.__watch.register(file, 'files'); });
return true;""")
    check(view + ": the clear-all button is pressed", session.click_testid("file-clear-all"))
    gone = wait_for("var seen = window.__seen; return seen.pages === %d && seen.files === %d && seen;" % tuple(counts), 30)
    check(view + ": the cleared pages and files are collected", bool(gone),
          [sync("return window.__seen"), counts, sync("return window.__qorvelStore.getState().pages.length")])
    session.shot("memory-%s-cleared" % view)

session.close()
sys.exit(checks.status())
PY
