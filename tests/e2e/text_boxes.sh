#!/usr/bin/env bash
# Text boxes in the real program (WebKitGTK under Xvfb, driven through WebKitWebDriver with real
# pointer and key actions): a box drawn on a PDF page with the box tool and typed into, moved,
# resized, retyped, then undone step by step after turning to the next page and back. Leaves a
# screenshot of each step in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
start_display

export QORVEL SHOTS="${QORVEL_SCREENSHOTS:-}" FIXTURES="$(dirname "$0")"
python3 - <<'PY'
import base64, os, subprocess, sys, time
import webdriver
import checks
from checks import check
from webdriver import call
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import make_pdf

session = webdriver.start(os.environ["QORVEL"])
sync, run, wait_for, shot = session.sync, session.run, session.wait_for, session.shot
s = session.path


def main_page():
    return session.page("main", ready="!!window.__qorvelStore && window.__QORVEL__.label === 'main'", seconds=30)


def pointer(steps):
    webdriver.pointer(s, steps)


def keys(text, ctrl=False):
    webdriver.keys(s, text, ctrl)


def drag(x0, y0, x1, y1, steps=8):
    path = [("move", x0, y0), ("down",)]
    path += [("move", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(1, steps + 1)]
    pointer(path + [("up",)])


ITEMS_OF = ("function () { var s = window.__qorvelStore.getState(); return (s.pageItemsMap[s.currentPageId] || []).map(function (i) {"
            " return { x: Math.round(i.x), y: Math.round(i.y), w: Math.round(i.w), h: Math.round(i.h), text: i.text, selected: i.selected }; }); }")
ITEMS = "return (" + ITEMS_OF + ")();"


def items_when(condition):
    """Waits until `condition` (JavaScript over the list `i`) holds; answers the list then."""
    found = wait_for("var i = (" + ITEMS_OF + ")(); return (" + condition + ") && { items: i };")
    return found["items"] if found else sync(ITEMS)


def next_change_is_own_step():
    """Waits out the merge window of the last undo push, so that the next change is its own step."""
    wait_for("var h = window.__qorvelStore.getState().itemHistory; return Date.now() - h.lastPush.at >= 500;")
BOX = "var b = document.querySelector('[data-item-id]'); if (!b) return null; var r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];"

handle = main_page()
if handle is None and sync("return document.getElementById('root') === null") is True:
    print("skip: the program was built with its small built-in page (QORVEL_WEB=OFF)")
    call("DELETE", s)
    raise SystemExit(77)
check("the main page is up with its store", handle is not None)

run("""var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
window.__qorvelStore.getState().handleFilesLoaded([new File([bytes], 'boxes.pdf', { type: 'application/pdf' })]).then(function () { done(true); });""",
    base64.b64encode(make_pdf(2)).decode())
stage = wait_for("var c = document.querySelector('[data-testid=viewer-stage]'); var p = document.querySelector('[data-testid=page-picture]'); if (!c || !p || !p.dataset.picture) return null; var r = c.getBoundingClientRect(); return r.width > 100 && [r.left, r.top, r.width, r.height];")
if not stage and sync("return !document.querySelector('[data-testid=document-viewer]');") is True:
    print("skip: this build has no document viewer to draw the boxes on")
    call("DELETE", s)
    raise SystemExit(77)
check("the viewer shows the first page", bool(stage), stage)
scale = sync("var s = window.__qorvelStore.getState(); var c = document.querySelector('[data-testid=viewer-stage]').getBoundingClientRect(); return c.width / 595;")
first_page = sync("return window.__qorvelStore.getState().currentPageId;")

# The box tool of the translate tab: a drag over the page makes a box that opens for typing. The
# PDF is handled as images: in text mode the viewer shows the translated PDF in place of the boxes
# once one has text.
sync("var s = window.__qorvelStore.getState(); s.setPdfProcessMode('image'); s.setMode('translate'); s.setExtractToolMode('box'); return true;")
left, top = stage[0], stage[1]
drag(left + 100, top + 120, left + 340, top + 200)
made = items_when("i.length === 1")
check("the box tool made one selected box of the band's size", bool(made) and made[0]["selected"]
      and abs(made[0]["w"] - 240 / scale) <= 2 and abs(made[0]["h"] - 80 / scale) <= 2, made)
check("the tool switched off", sync("return window.__qorvelStore.getState().extractToolMode;") == "none")
focused = wait_for("var a = document.activeElement; return !!a && a.tagName === 'TEXTAREA' && !!a.closest('[data-item-id]');")
check("the new box is open for typing", focused is True, focused)
keys("Hello 박스")
typed = items_when("i.length === 1 && i[0].text === 'Hello 박스'")
check("every typed character reached the box", typed[0]["text"] == "Hello 박스", typed)
shot("boxes-typed")
# leave the field (a click on the page outside the box deselects, undoably)
pointer([("move", left + 500, top + 600), ("down",), ("up",)])
wait_for("return document.activeElement.tagName !== 'TEXTAREA';")
next_change_is_own_step()

# Move: a drag of the box's body.
bx, by, bw, bh = wait_for(BOX)
start = sync(ITEMS)[0]
drag(bx + bw / 2, by + bh / 2, bx + bw / 2 + 60, by + bh / 2 + 40)
moved = sync(ITEMS)[0]
check("the drag moved the box by the pointer's travel", abs(moved["x"] - start["x"] - 60 / scale) <= 1.5
      and abs(moved["y"] - start["y"] - 40 / scale) <= 1.5 and moved["w"] == start["w"], [start, moved])
next_change_is_own_step()

# Resize: select it with a click, then drag its south-east handle.
bx, by, bw, bh = sync(BOX)
if not sync(ITEMS)[0]["selected"]:
    pointer([("move", bx + bw / 2, by + bh / 2), ("down",), ("up",)])
se = wait_for("var h = document.querySelector('[data-handle=se]'); if (!h) return null; var r = h.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];")
check("a selected box shows its handles", bool(se), se)
before = sync(ITEMS)[0]
drag(se[0], se[1], se[0] + 80, se[1] + 30)
resized = sync(ITEMS)[0]
check("the corner handle resized the box", abs(resized["w"] - before["w"] - 80 / scale) <= 1.5
      and abs(resized["h"] - before["h"] - 30 / scale) <= 1.5 and resized["x"] == before["x"], [before, resized])
shot("boxes-resized")
next_change_is_own_step()

# Retype: a double-click opens the field again.
bx, by, bw, bh = sync(BOX)
pointer([("move", bx + bw / 2, by + bh / 2), ("down",), ("up",), ("pause", 60), ("down",), ("up",)])
wait_for("return document.activeElement.tagName === 'TEXTAREA';")
keys("a", ctrl=True)
keys("Bye")
retyped = items_when("i[0].text === 'Bye'")
check("the box took its new text", retyped[0]["text"] == "Bye", retyped)
shot("boxes-retyped")
pointer([("move", left + 500, top + 600), ("down",), ("up",)])
wait_for("return document.activeElement.tagName !== 'TEXTAREA';")

# To the next page and back: the first page's history is still there.
sync("window.__qorvelStore.getState().setGlobalPageIndex(2); return true;")
check("the next page shows no boxes", wait_for("var s = window.__qorvelStore.getState(); return s.currentPageId !== arguments[0] && !document.querySelector('[data-item-id]');".replace("arguments[0]", repr(first_page))))
sync("window.__qorvelStore.getState().setGlobalPageIndex(1); return true;")
wait_for(BOX)
# Each Ctrl+Z restores an earlier list: wait for that change before the next key.
steps = [sync(ITEMS)]
for _ in range(12):
    if not steps[-1]:
        break
    sync("window.__undoSeen = JSON.stringify((" + ITEMS_OF + ")()); return true;")
    keys("z", ctrl=True)
    steps.append(items_when("JSON.stringify(i) !== window.__undoSeen"))
geometry = [(i[0]["x"], i[0]["y"], i[0]["w"], i[0]["h"], i[0]["text"]) if i else None for i in steps]
check("Ctrl+Z went back through the retyping, the resize and the move to the box as drawn, then to none",
      steps[-1] == [] and any(g and g[4] == "Hello 박스" and g[2] == resized["w"] for g in geometry)
      and any(g and g[4] == "Hello 박스" and (g[0], g[1]) == (start["x"], start["y"]) for g in geometry), geometry)
shot("boxes-undone")

# The boxes' own texts in each interface language: an empty box's placeholder and tooltip, and the
# toolbar of the only selected box.
sync("""window.__qorvelStore.getState().setItems([
  { id: 'lang-empty', x: 60, y: 120, w: 160, h: 40, original: '', translated: '', text: '', visible: true, fontSize: 14, selected: false },
  { id: 'lang-text', x: 60, y: 260, w: 200, h: 50, original: 'x', translated: 'x', text: '글씨 テキスト', visible: true, fontSize: 14, selected: true }]);
return true;""")
LANGS = [
    ("KO", "(클릭하여 입력)", "드래그: 이동 · 더블클릭: 텍스트 편집",
     ["폰트 작게", "현재 폰트 크기", "폰트 크게", "텍스트 편집", "박스 숨기기 (외곽선만)", "이 박스 삭제"]),
    ("EN", "(click to type)", "Drag: move · Dbl-click: edit",
     ["Smaller font", "Current font size", "Larger font", "Edit text", "Hide box (outline only)", "Delete this box"]),
    ("JP", "(クリックして入力)", "ドラッグ: 移動 · ダブルクリック: テキスト編集",
     ["フォント縮小", "現在のフォントサイズ", "フォント拡大", "テキスト編集", "ボックスを隠す (外枠のみ)", "このボックスを削除"]),
]
LANG_SEEN = """var e = document.querySelector('[data-item-id=lang-empty]'), bar = document.querySelector('[data-item-toolbar=lang-text]');
if (!e || !bar) return null;
return { placeholder: e.textContent, tooltip: e.title,
         tools: Array.prototype.map.call(bar.querySelectorAll('[title]'), function (b) { return b.title; }) };"""
for lang, placeholder, tooltip, tools in LANGS:
    sync("window.__qorvelStore.getState().setUiLang(arguments[0]); return true;", lang)
    seen = wait_for("var seen = (function () {" + LANG_SEEN + "})(); return seen && seen.placeholder === arguments[0] && seen;".replace("arguments[0]", repr(placeholder)))
    check("in %s the empty box, its tooltip and the toolbar speak the language" % lang,
          bool(seen) and seen["placeholder"] == placeholder and seen["tooltip"] == tooltip and seen["tools"] == tools, seen)
    shot("boxes-lang-" + lang.lower())

call("DELETE", s)
raise SystemExit(checks.status())
PY
STATUS=$?
exit $STATUS
