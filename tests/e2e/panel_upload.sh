#!/usr/bin/env bash
# The work panel's file input and drop area in the real program: the tabs, a file chosen through
# the input (twice the same, then a replacement refused), a PDF dropped on the area, several
# images dropped in the search tab, an image that does not decode, and the refusal while a
# translation runs. Leaves screenshots
# in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
start_display

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import base64, os, sys
import webdriver
from checks import check
import checks
from document_fixtures import make_pdf, make_png

session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run, wait_for, shot, click = session.sync, session.run, session.wait_for, session.shot, session.click_testid


def choose(path):
    """A file chosen through the work panel's file input."""
    return session.type("[data-testid=file-input]", path)


found = session.page(ready=webdriver.STORE_READY + " && !!document.querySelector('[data-testid=chat-panel]')") is not None
check("the work panel is up", found)
# The message log's system entries.
lines = lambda: sync("return window.__qorvelStore.getState().chatMessages.filter(function (m) { return m.role === 'system'; }).map(function (m) { return m.content; });")
state = lambda: sync("var st = window.__qorvelStore.getState(); return [st.uploadedFiles.map(function (f) { return f.id + ' ' + f.name; }), st.pages.length];")

tabs = sync("return Array.from(document.querySelectorAll('[role=tab]')).map(function (t) { return [t.textContent, t.getAttribute('aria-selected')]; });")
check("three mode tabs, search first and chosen", tabs == [["검색 및 추론", "true"], ["이미지 번역", "false"], ["번역기", "false"]], tabs)
check("the drop area shows its prompt", sync("return document.querySelector('[data-testid=file-drop-name]').textContent;") == "파일 선택 / 드래그&드롭")
shot("panel-empty")

# A file through the input, twice the same.
png = os.path.join(os.environ["WORK"], "page.png")
with open(png, "wb") as f:
    f.write(make_png(120, 90, (200, 60, 60)))
check("the input takes the file", choose(png))
check("the image opens", wait_for("return window.__qorvelStore.getState().pages.length === 1"))
first = state()
check("its name shows in the area and its lines in the log", sync("return document.querySelector('[data-testid=file-drop-name]').textContent;") == "page.png"
      and "🖼 page.png (0 KB)" in lines() and "✅ 120x90" in lines(), lines())
check("the input was reset", sync("return document.querySelector('[data-testid=file-input]').value;") == "")
shot("panel-image")
choose(png)
check("the same file again asks to replace", wait_for("var d = document.querySelector('[data-testid=confirm-dialog]'); return d && d.textContent.indexOf('파일 교체 확인') >= 0;"))
shot("panel-replace-question")
click("confirm-ok")
check("and, replaced, opens it a second time", wait_for("var st = window.__qorvelStore.getState(); return st.uploadedFiles.length === 1 && st.uploadedFiles[0].id !== arguments[0];".replace("arguments[0]", repr(first[0][0].split()[0]))))
second = state()
choose(png)
wait_for("return !!document.querySelector('[data-testid=confirm-dialog]')")
click("confirm-cancel")
wait_for("return !document.querySelector('[data-testid=confirm-dialog]')")
check("a replacement answered no keeps the document", state() == second, (state(), second))

# A PDF dropped on the area, after clearing.
click("file-clear-all")
check("clear all empties the document and forgets the name", wait_for("return window.__qorvelStore.getState().pages.length === 0")
      and sync("return document.querySelector('[data-testid=file-drop-name]').textContent;") == "파일 선택 / 드래그&드롭")
DROP = """var done = arguments[arguments.length - 1];
var transfer = new DataTransfer();
arguments[0].forEach(function (f) {
  var bytes = Uint8Array.from(atob(f[0]), function (c) { return c.charCodeAt(0); });
  transfer.items.add(new File([bytes], f[1], { type: f[2] }));
});
document.querySelector('[data-testid=file-drop-area]').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
done(true);"""
pdf = make_pdf(3)
run(DROP, [[base64.b64encode(pdf).decode(), "SCAN.PDF", ""]])
check("a dropped PDF without a type opens as a PDF", wait_for("return window.__qorvelStore.getState().pages.length === 3"))
kb = round(len(pdf) / 1024)
check("with its lines", "📄 SCAN.PDF (%d KB) PDF 로딩..." % kb in lines() and "✅ PDF 로드: 3페이지" in lines(), lines())
check("the area shows the PDF's page line", wait_for("var a = document.querySelector('[data-testid=file-drop-area]'); return a.textContent.indexOf('3p · 현재 1') >= 0;"))
shot("panel-pdf")

# Several images dropped in the search tab: only the first, after the warning.
click("file-clear-all")
wait_for("return window.__qorvelStore.getState().pages.length === 0")
images = [[base64.b64encode(make_png(40 + i, 30, (40, 40, 200))).decode(), "p%d.png" % i, "image/png"] for i in range(3)]
run(DROP, images)
check("three images in the search tab open only the first", wait_for("var st = window.__qorvelStore.getState(); return st.pages.length === 1 && st.pages[0].width === 40;"))
check("after the one-file warning", "⚠️ 검색/추론 모드는 한 장만 지원 — 첫 파일만 등록됨" in lines(), lines())
click("mode-tab-translate")
wait_for("return document.querySelector('[data-testid=chat-panel]').getAttribute('data-mode') === 'translate'")
run(DROP, images)
wait_for("return !!document.querySelector('[data-testid=confirm-dialog]')")
click("confirm-ok")
check("in the translate tab all three go to the document", wait_for("return window.__qorvelStore.getState().pages.length === 3"))
shot("panel-translate-files")

# An image that does not decode, chosen through the input: nothing loads, and the log names it.
click("file-clear-all")
wait_for("return window.__qorvelStore.getState().pages.length === 0")
broken = os.path.join(os.environ["WORK"], "broken.png")
with open(broken, "wb") as f:
    f.write(b"these bytes are no image of any kind\n" * 4)
check("the input takes a broken image", choose(broken))
check("the log names the image that did not load", wait_for(
    "return window.__qorvelStore.getState().chatMessages.some(function (m) { return m.content === '❌ 이미지 로드 실패: broken.png'; });"), lines()[-3:])
check("and nothing is loaded", sync("return window.__qorvelStore.getState().pages.length;") == 0)
shot("panel-broken-image")

# While a task runs: the click is refused with the busy line, the tabs are locked. The search tab,
# since in the translate tab the work overlay takes every click while a translation runs.
click("mode-tab-search")
wait_for("return document.querySelector('[data-testid=chat-panel]').getAttribute('data-mode') === 'search'")
sync("window.__qorvelStore.setState({ translating: true }); return true;")
before = len(lines())
click("file-drop-area")
check("a click while translating logs the busy line", wait_for("return window.__qorvelStore.getState().chatMessages.slice(%d).some(function (m) { return m.content === '⏳ 처리 중 — 완료 후 파일 변경 가능'; });" % before))
check("and the tabs are locked", sync("return document.querySelector('[data-testid=mode-tab-translate]').disabled;") is True)
shot("panel-busy")
sync("window.__qorvelStore.setState({ translating: false }); return true;")

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
