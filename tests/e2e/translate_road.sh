#!/usr/bin/env bash
# The translate road in the real test program against the loopback cloud, as a user takes it: the
# run button asks for a sign-in first; after it, a PNG page is translated and the scripted patches
# are drawn as boxes, one is retyped and undone; a 9000-row image goes out as three slices in
# order; a PDF page in text mode sends its real text lines, and the items list's width field stops
# at 2000; a partial re-translation of two areas (one more dragged from under a page-turn zone and
# removed again); one whose every region fails, which keeps its mode until a page turn; a cancel
# during a slow answer, whose late answer writes nothing. Leaves screenshots in
# $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
start_display
install_recording_browser
start_loopback

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import base64, json, os, struct, sys
import webdriver
from webdriver import eventually
from checks import check
import checks
import loopback
from signed_in import sign_in
from document_fixtures import make_pdf, make_png

session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run, wait_for, shot, click = session.sync, session.run, session.wait_for, session.shot, session.click_testid


state = session.state


def lines():
    return state("s.chatMessages.filter(function (m) { return m.role === 'system'; }).map(function (m) { return m.content; })")


def log_lines():
    with open(os.path.join(os.environ["WORK"], "driver.log"), encoding="utf-8", errors="replace") as f:
        return [l.rstrip("\n") for l in f]


def proxied(flag):
    """Bodies the cloud proxy received for one operation, in order."""
    out = []
    for r in loopback.requests("/functions/v1/quick-action"):
        body = json.loads(r["body"] or "{}")
        if body.get(flag) is True:
            out.append(body)
    return out


def png_size(b64):
    head = base64.b64decode(b64[:64] + "=" * (-len(b64[:64]) % 4))
    return struct.unpack(">II", head[16:24]) if head[1:4] == b"PNG" else None


def script_answer(operation, body, delay_ms=0, once=True):
    loopback.control("answer", {"operation": operation, "body": body, "delay_ms": delay_ms, "once": once})


load = session.load_file


def run_through_setup(current_page_only=True):
    """The run button with several files loaded: the set-up dialog, started on the current page."""
    click("translate-run")
    if not wait_for("return !!document.querySelector('[data-testid=setup-start]')"):
        return False
    if current_page_only:
        click("setup-current")
    return click("setup-start")


def items():
    return state("(s.pageItemsMap[s.currentPageId] || []).map(function (i) { return {x: i.x, y: i.y, w: i.w, h: i.h, text: i.text, fontSize: i.fontSize, visible: i.visible}; })")


def steady_centre(css):
    """The centre of css's element once it has stood still there, on top, for ten frames; None
    when it does not within 20 s."""
    return run("""var done = arguments[arguments.length - 1], css = arguments[0], last = null, still = 0, until = performance.now() + 20000;
(function frame() {
  var el = document.querySelector(css), r = el && el.getBoundingClientRect();
  var at = r ? [r.left + r.width / 2, r.top + r.height / 2] : null;
  var same = at && last && at[0] === last[0] && at[1] === last[1] && document.elementFromPoint(at[0], at[1]) === el;
  still = same ? still + 1 : 0;
  last = at;
  if (still >= 10) done(at); else if (performance.now() > until) done(null); else requestAnimationFrame(frame);
})();""", css)


def boxes_drawn():
    return sync("return document.querySelectorAll('[data-item-id]').length")


check("the main page is up", session.page() is not None)
wait_for("return window.__qorvelStore.getState().auth.loading === false")

# ---- the gate, then a sign-in through the browser and the callback ----
check("the translate tab opens", click("mode-tab-translate") and wait_for("return !!document.querySelector('[data-testid=translate-controls]')"))
check("a PNG page loads", load(make_png(800, 600, (240, 240, 235)), "page.png", "image/png"))
loopback.control("clear")
click("translate-run")
check("the run asks for a sign-in first", wait_for("return !!document.querySelector('[data-testid=login-screen]')"))
check("and sends nothing", proxied("detect_and_translate") == [])
check("the sign-in ends with a session", sign_in(sync, click))

# ---- 1. a PNG page: boxes from the scripted patches ----
script_answer("detect_and_translate", {"patches": [
    {"text": "첫 번째 상자", "x": 80, "y": 60, "w": 300, "h": 50, "font_size": 0, "original": "first box"},
    {"text": "두 번째", "x": 420, "y": 300, "w": 200, "h": 40, "font_size": 18, "original": "second"}],
    "stats": {"model": "vision-V2"}})
loopback.control("clear")
check("the run button is offered", click("translate-run"))
check("two boxes are drawn", wait_for("return document.querySelectorAll('[data-item-id]').length === 2"))
sent = proxied("detect_and_translate")
check("one request carried the page as it is, with the target language", len(sent) == 1 and png_size(sent[0]["image_base64"]) == (800, 600)
      and sent[0]["target_lang"] == "KO", [(png_size(b["image_base64"]), b.get("target_lang")) for b in sent])
check("the items follow the patches", items() == [
    {"x": 80, "y": 60, "w": 300, "h": 50, "text": "첫 번째 상자", "fontSize": 30, "visible": True},
    {"x": 420, "y": 300, "w": 200, "h": 40, "text": "두 번째", "fontSize": 18, "visible": True}], items())
check("the log has the start and the result line with the V2 tag",
      lines()[-2:][0] == "🌐 박스+번역 시작 (한국어)" and lines()[-1].endswith("s · 2 entries · V2"), lines()[-2:])
shot("translate-png-boxes")

# Retype one box, then undo. Changes within 500 ms of the history's last entry join it, so the
# editing starts once the run's entry is older than that; each keystroke is a change, and on a busy
# machine two of them may come more than 500 ms apart and make two entries: undo as many entries
# as the editing pushed.
MERGE_CLOSED = "var h = window.__qorvelStore.getState().itemHistory; return Date.now() - h.lastPush.at >= 500;"
STACK = "var s = window.__qorvelStore.getState(); return (s.itemHistory.stacks[s.currentPageId] || []).length;"
wait_for(MERGE_CLOSED)
entries_before = sync(STACK)
bx, by, bw, bh = sync("var r = document.querySelector('[data-item-id]').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
webdriver.pointer(session.path, [("move", bx + bw / 2, by + bh / 2), ("down",), ("up",), ("pause", 60), ("down",), ("up",)])
if wait_for("return document.activeElement && document.activeElement.tagName === 'TEXTAREA';"):
    webdriver.keys(session.path, "a", ctrl=True)
    webdriver.keys(session.path, "고친 글")
    sync("document.activeElement && document.activeElement.blur(); return true;")
check("a box is retyped", wait_for("var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).some(function (i) { return i.text === '고친 글'; })"))
shot("translate-box-edited")
pushed = sync(STACK) - entries_before
check("the editing made undo entries", pushed >= 1, pushed)
for _ in range(pushed):
    state("s.undoItems()")
check("undo brings the first text back", wait_for("var s = window.__qorvelStore.getState(); var i = s.pageItemsMap[s.currentPageId] || []; return i.length === 2 && i[0].text === '첫 번째 상자';"))

# ---- 2. a 9000-row image: three slices, in order ----
check("a 9000-row image loads", load(make_png(300, 9000, (250, 250, 250)), "tall.png", "image/png"))
state("s.setCurrentPageId(s.pages[s.pages.length - 1].id)")
loopback.control("clear")
for i in range(3):
    script_answer("detect_and_translate", {"patches": [{"text": "조각 %d" % (i + 1), "x": 10, "y": 20, "w": 100, "h": 30}]})
check("with two files loaded the run goes through the set-up dialog", run_through_setup())
check("three slices come back as three boxes", wait_for("var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).length === 3"))
sent = proxied("detect_and_translate")
check("the cloud received three slices of 3100, 3100 and 3000 rows at full width, in order",
      [png_size(b["image_base64"]) for b in sent] == [(300, 3100), (300, 3100), (300, 3000)], [png_size(b["image_base64"]) for b in sent])
check("their patches stand at their slices' rows", [i["y"] for i in items()] == [20, 3020, 6020], items())
check("the log names the slices", [l for l in lines() if "슬라이스" in l][-3:] == [
    "  · 슬라이스 1/3 (y=0)", "  · 슬라이스 2/3 (y=3000)", "  · 슬라이스 3/3 (y=6000)"], lines()[-6:])
shot("translate-tall-image")

# ---- 3. a PDF page in text mode: the PDF's own text goes out ----
state("s.setPdfProcessMode('text')")
check("a PDF loads", load(make_pdf(2), "doc.pdf", "application/pdf"))
loopback.control("clear")
script_answer("pdf_text_translate", {"patches": [
    {"text": "1 페이지", "x": 60, "y": 92, "w": 200, "h": 70, "font_size": 20},
    {"text": "Korean", "x": 60, "y": 207, "w": 80, "h": 44, "font_size": 20}]})
check("the run button reads the text road's label", wait_for("var b = document.querySelector('[data-testid=translate-run]'); return b && b.textContent;") == "텍스트 추출 + 번역 · 페이지 1/2")
run_through_setup()
check("the text road writes two items", wait_for("var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).length === 2"))
sent = proxied("pdf_text_translate")
texts = [line["text"] for line in sent[0]["pdf_items"]] if sent else []
check("the lines the cloud received carry the PDF's real text", texts == ["Page 1", "한글"], texts)
check("the items keep the lines' font sizes", [i["fontSize"] for i in items()] == [64, 40], items())
shot("translate-pdf-text")

# The items list's width field gives a box at most 2000 units.
state("(s.setItems(function (l) { return l.map(function (i, n) { return Object.assign({}, i, { selected: n === 0 }); }); }), true)")
width_field = "[data-extract-list] input[aria-label^='가로 ']"
check("the width field shows for the selected box", wait_for("return !!document.querySelector(%r)" % width_field))
# The list scrolls the selected row into view just after the selection, which moves the field up
# with it: a place read before that scroll is clicked after it, beside the field.
click_at = steady_centre(width_field)
if check("the width field stands still", click_at is not None):
    webdriver.pointer(session.path, [("move", click_at[0], click_at[1]), ("down",), ("up",)])
check("a click puts the typing in the width field", wait_for("return document.activeElement === document.querySelector(%r)" % width_field))
webdriver.keys(session.path, "a", ctrl=True)
webdriver.keys(session.path, "5000")
check("5000 typed into the width field gives 2000", wait_for("var s = window.__qorvelStore.getState(); var i = s.pageItemsMap[s.currentPageId] || []; return i[0] && i[0].w === 2000 && i[0].w;"), items()[:1])
shot("translate-width-field")
state("(s.setItems(function (l) { return l.map(function (i) { return Object.assign({}, i, { selected: false }); }); }), true)")

# ---- 4. partial re-translation of two areas ----
click("translate-partial")
check("the partial box opens", wait_for("return !!document.querySelector('[data-testid=partial-box]')"))
state("(s.addRetranslateArea({x: 50, y: 50, w: 200, h: 60}), s.addRetranslateArea({x: 50, y: 300, w: 150, h: 40}), true)")
check("the box counts two areas", wait_for("var c = document.querySelector('[data-testid=partial-count]'); return c && c.textContent === '선택 영역: 2개'"))
shot("translate-partial-areas")
# On this file of several pages, zoomed so that the page fills the viewer's width: an area dragged
# from under the page-turn zone at the left is added, and no page turns. Its button removes it.
page_before = state("s.currentPageId")
state("(s.setZoom(2), true)")
viewer = wait_for("var v = document.querySelector('[data-testid=document-viewer]').getBoundingClientRect(),"
                  " t = document.querySelector('[data-testid=viewer-stage]').getBoundingClientRect();"
                  " return t.left <= v.left && t.right >= v.right && [v.left, v.top, v.width, v.height];")
check("the zoomed page lies under the page-turn zones", bool(viewer) and sync(
    "return document.elementFromPoint(arguments[0], arguments[1]).getAttribute('data-testid');", viewer[0] + 30, viewer[1] + 200) == "page-zone-left")
webdriver.pointer(session.path, [("move", viewer[0] + 30, viewer[1] + 200), ("down",), ("move", viewer[0] + 90, viewer[1] + 250),
                                 ("move", viewer[0] + 150, viewer[1] + 300), ("up",)])
check("a drag from under the zone adds a third area", wait_for("var c = document.querySelector('[data-testid=partial-count]'); return c && c.textContent === '선택 영역: 3개'"))
check("and turns no page", state("s.currentPageId") == page_before)
shot("translate-partial-dragged-area")
session.click("[title='이 영역 제거']:last-of-type")
check("its button removes it again", wait_for("return window.__qorvelStore.getState().retranslateAreas.length === 2"))
state("(s.setZoom(1), true)")
loopback.control("clear")
script_answer("detect_and_translate", {"patches": [{"text": "다시 하나", "x": 4, "y": 6, "w": 100, "h": 40, "font_size": 24}]}, once=False)
click("partial-run")
check("the two areas come back as two more boxes", wait_for("var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).length === 4"))
sent = proxied("detect_and_translate")
check("each area went out as its own crop of the page picture (twice the points)",
      sorted(png_size(b["image_base64"]) for b in sent) == [(300, 80), (400, 120)], [png_size(b["image_base64"]) for b in sent])
check("the result line counts the areas and the boxes", lines()[-1] == "✅ 영역 2개 재번역 → 2개 박스 추가", lines()[-2:])
check("the mode ends", wait_for("return !document.querySelector('[data-testid=partial-box]')"))
shot("translate-partial-done")

# A partial re-translation whose every region fails is no success: the mode and its area stay. A
# turn to another page then ends the mode with its area.
click("translate-partial")
state("(s.addRetranslateArea({x: 50, y: 50, w: 200, h: 60}), true)")
loopback.control("clear")
loopback.control("answer", {"operation": "detect_and_translate", "status": 500, "body": {"error": "Internal", "details": "overloaded"}, "once": True})
click("partial-run")
failed_line = wait_for("var l = window.__qorvelStore.getState().chatMessages.filter(function (m) { return m.role === 'system'; }).pop();"
                       " return l && l.content.indexOf('❌ 재번역된 영역 없음') === 0 && l.content;")
check("a run in which every region failed says so, with no success line", bool(failed_line) and failed_line.startswith("❌ 재번역된 영역 없음, 1개 실패\n")
      and not any(l.startswith("✅ 영역 0개") for l in lines()), lines()[-2:])
check("and keeps the mode and its area for another try", wait_for("var c = document.querySelector('[data-testid=partial-count]'); return c && c.textContent === '선택 영역: 1개'")
      and not state("s.translating"))
shot("translate-partial-all-failed")
state("(s.setGlobalPageIndex(s.pages.findIndex(function (p) { return p.id === s.currentPageId; }) + 2), true)")
check("a turn to the next page ends the mode, and its area goes with it", wait_for(
    "var s = window.__qorvelStore.getState(); return !document.querySelector('[data-testid=partial-box]') && !s.partialRetranslateMode && s.retranslateAreas.length === 0;"))

# ---- 5. cancel during a slow answer ----
state("s.setCurrentPageId(s.pages[0].id)")
check("the first page's boxes can be cleared", wait_for("return !!document.querySelector('[data-testid=translate-clear]')")
      and click("translate-clear"))
loopback.control("forget-answers")
loopback.control("clear")
script_answer("detect_and_translate", {"patches": [{"text": "늦은 답", "x": 1, "y": 1, "w": 50, "h": 20}]}, delay_ms=4000)
before = len(log_lines())
run_through_setup()
check("the work overlay shows while the answer is slow", wait_for("return !!document.querySelector('[data-testid=work-overlay]')"))
check("with the elapsed-time notice", wait_for("var n = document.querySelector('[data-testid=work-elapsed]'); return n && /초 경과$/.test(n.textContent)"))
wait_for("var n = document.querySelector('[data-testid=work-elapsed]'); return n && n.textContent !== '0초 경과'")
shot("translate-work-overlay")
click("work-cancel")
check("the cancel takes the overlay away", wait_for("return !document.querySelector('[data-testid=work-overlay]') && !window.__qorvelStore.getState().translating"))
check("and says so in the log", lines()[-1] == "취소됨 — 백엔드 응답은 무시됩니다", lines()[-1:])
check("the late answer reaches the program", eventually(lambda: any("[Translate] 1 patches in" in l for l in log_lines()[before:])))
run("var done = arguments[arguments.length - 1]; window.__QORVEL__.invoke('shell:app.version', {}).then(function () { done(true); }, function () { done(false); });")
check("and writes nothing", items() == [] and boxes_drawn() == 0 and lines()[-1] == "취소됨 — 백엔드 응답은 무시됩니다", (items(), lines()[-2:]))
shot("translate-cancelled")

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
