#!/usr/bin/env bash
# The page's live mode in the real test program under Xvfb with openbox and a compositing manager,
# against the loopback cloud: live mode makes the main window see-through over the viewer (a
# pattern window behind it shows in a screenshot of the root window); the capture button saves a
# PNG of what lies behind into the chosen folder; a capture becomes a page; the translate button
# captures, sends the capture to the cloud and draws its boxes over the live view; hiding the boxes
# lets an X click through to the window beneath; docking puts the overlay on the dock slot; every
# dialog of the page, opened there, takes the pointer back and answers a real click, and the
# window lets clicks through again once it has closed, also after a sign-out from the other
# window closed the account menu. Leaves screenshots in $QORVEL_SCREENSHOTS when that names a
# folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
require_front_end
start_display
# The page's fades run as CSS transitions: without the web engine's compositing mode they stop
# being painted here midway (under Xvfb), and the frame would stay half dark on screen.
unset WEBKIT_DISABLE_COMPOSITING_MODE
wait_until 60 eval 'xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW' ||
  { fail "openbox announces its features"; exit 1; }
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
PIDS+=($!)
install_recording_browser
start_loopback

# What lies behind the window: left half red, right half blue.
convert -size 400x400 xc:'#ff0000' \( -size 400x400 xc:'#0000ff' \) +append "$WORK/pattern.png"

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import base64, ctypes, json, os, re, struct, subprocess, sys, time
import webdriver
from webdriver import eventually
from checks import check
import checks
import loopback
from signed_in import sign_in
from xdesk import click_through, geometry, sh, states, window_by_title, xdotool
import xdesk

work = os.environ["WORK"]
shots = os.environ.get("SHOTS", "")
children = []


def screen_pixel(x, y):
    """The colour the screen shows at (x, y), as RRGGBB."""
    out = sh("import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-")
    m = re.search(r"#([0-9A-Fa-f]{6})", out)
    return m.group(1).upper() if m else None


def png_pixel(path, x, y):
    return sh("convert", path, "-format", "%[hex:u.p{" + "%d,%d" % (x, y) + "}]", "info:").strip()[:6].upper()


def png_size(b64):
    head = base64.b64decode(b64[:64] + "=" * (-len(b64[:64]) % 4))
    return struct.unpack(">II", head[16:24]) if head[1:4] == b"PNG" else None


def screenshot(name):
    if shots:
        session.shot(name)


# ---- the program ----
session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run, wait_for, click = session.sync, session.run, session.wait_for, session.click_testid


state = session.state


def lines():
    return state("s.chatMessages.filter(function (m) { return m.role === 'system'; }).map(function (m) { return m.content; })")


# The session starts on "main" and stays there until the end: a session taken to the hidden
# overlay's page and back leaves main's view unpainted on screen.
check("the main page is up", wait_for("return %s && window.__QORVEL__.label === 'main'"
                                      " && window.__qorvelStore.getState().auth.loading === false" % webdriver.STORE_READY))
main = window_by_title("Qorvel — 만화 번역 뷰어")
overlay = window_by_title("Qorvel Docking Overlay")
check("the two windows exist", main and overlay, (main, overlay))
xdotool("windowmove", main, 200, 100)
check("main stands at (200, 100)", eventually(lambda: geometry(main)[:2] == (200, 100), 30), geometry(main))
# The dock slot: x 200..1068, y 128..900 (1280 x 800 window, 400 px panel, 12 px splitter).
check("the sign-in ends with a session", sign_in(sync, click))


def on_screen(testid):
    """The screen position of the centre of the element with this test id (the page's pixels
    are the window's: no frame, scale 1)."""
    r = sync("var e = document.querySelector('[data-testid=%s]'); if (!e) return null;"
             " var b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];" % testid)
    if not r:
        return None
    x, y = geometry(main)[:2]
    return int(x + r[0]), int(y + r[1])


def x_click(testid):
    """A real X click on the element's centre, once the page has seen the pointer over it."""
    where = on_screen(testid)
    if where is None:
        return False
    xdotool("mousemove", *where)
    hovered = wait_for("var e = document.querySelector('[data-testid=%s]'); return !!e && e.matches(':hover')" % testid, 20)
    xdotool("click", 1)
    return hovered


def follower_ticks(n=5):
    xdesk.follower_ticks(session.program[0], os.environ["QORVEL_TEST"], n)


# ---- behind the window: the pattern, and a window that records the clicks it gets ----
pattern = subprocess.Popen(["display", "-title", "pattern", "-geometry", "+300+300", os.path.join(work, "pattern.png")],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
children.append(pattern)
pattern_win = window_by_title("pattern")
clicks_log = os.path.join(work, "clicks.log")
with open(clicks_log, "w") as out:
    clicker = subprocess.Popen(["stdbuf", "-oL", "xev", "-name", "clicks", "-geometry", "200x120+360+760", "-event", "button"],
                               stdout=out, stderr=subprocess.DEVNULL)
children.append(clicker)
clicks_win = window_by_title("clicks")
check("the windows behind main are up", pattern_win and clicks_win, (pattern_win, clicks_win))
xdotool("windowactivate", "--sync", main)
px, py = geometry(pattern_win)[:2]
red, blue = (px + 60, py + 200), (px + 700, py + 200)   # both over the viewer area
check("outside live mode the viewer hides what lies behind",
      eventually(lambda: screen_pixel(*red) == "0F1216", 30), screen_pixel(*red))
screenshot("live-before")

# ---- live mode on: see-through over the viewer ----
check("the translate tab opens", click("mode-tab-translate"))
check("the live-mode button is there", wait_for("var b = document.querySelector('[data-testid=live-mode-button]'); return b && b.textContent === '실시간 모드'"))
click("live-mode-button")
check("live mode turns on", wait_for("return window.__qorvelStore.getState().scanOn === true"))
check("and logs it", eventually(lambda: "🔴 실시간 모드 ON — 앱이 투명창으로 전환됩니다" in lines(), 30), lines())
check("main is kept above", eventually(lambda: "_NET_WM_STATE_ABOVE" in states(main), 30), states(main))
check("the pattern shows through the viewer: red", eventually(lambda: screen_pixel(*red) == "FF0000", 30), screen_pixel(*red))
check("and blue", screen_pixel(*blue) == "0000FF", screen_pixel(*blue))
# The panel starts at x 1080, over the pattern's blue half (which ends at 1100).
check("the work panel still covers what lies behind it", screen_pixel(1090, py + 200) not in ("FF0000", "0000FF"), screen_pixel(1090, py + 200))
screenshot("live-see-through")

# ---- the capture button saves a PNG of what lies behind into the chosen folder ----
caps = os.path.join(work, "caps")
click("settings-button")
check("the settings dialog opens", wait_for("return !!document.querySelector('[data-testid=settings-capture-path]')"))
session.type("[data-testid=settings-capture-path]", caps)
check("the capture folder is kept", wait_for("return window.__qorvelStore.getState().capturePath === %s" % json.dumps(caps)))
click("settings-close")
wait_for("return !document.querySelector('[data-testid=settings-capture-path]')")
click("capture-button")
check("the capture button reports the saved capture",
      eventually(lambda: "✅ 캡처 완료 — 설정된 경로에 저장됨" in lines(), 60), lines()[-3:])
files = sorted(os.listdir(caps)) if os.path.isdir(caps) else []
check("one PNG lands in the chosen folder", len(files) == 1 and files[0].startswith("qorvel_capture_") and files[0].endswith(".png"), files)
if files:
    saved = os.path.join(caps, files[0])
    size = sh("identify", "-format", "%w %h", saved)
    check("it is the viewer area (868 x 772)", size == "868 772", size)
    check("it shows the pattern behind: red", png_pixel(saved, red[0] - 200, red[1] - 128) == "FF0000", png_pixel(saved, red[0] - 200, red[1] - 128))
    check("and blue", png_pixel(saved, blue[0] - 200, blue[1] - 128) == "0000FF", png_pixel(saved, blue[0] - 200, blue[1] - 128))
    if shots:
        subprocess.run(["cp", saved, os.path.join(shots, "live-capture-file.png")])

# ---- a capture becomes a page ----
page = run("var done = arguments[arguments.length - 1]; window.__qorvelStore.getState().handleCaptureToPage()"
           ".then(function (id) { done(['ok', id]); }, function (e) { done(['err', String(e)]); });")
check("capture to page answers a page id", page and page[0] == "ok" and page[1], page)
check("the page is the captured area", state("s.pages.map(function (p) { return [p.width, p.height]; })") == [[868, 772]],
      state("s.pages.map(function (p) { return [p.width, p.height]; })"))
check("and no file was saved for it", len(os.listdir(caps)) == 1, os.listdir(caps))

# ---- capture to translate: the run button sends a fresh capture and draws the boxes ----
loopback.control("clear")
loopback.control("answer", {"operation": "detect_and_translate", "once": True, "body": {"patches": [
    {"text": "라이브 번역", "x": 200, "y": 120, "w": 320, "h": 90, "font_size": 28, "original": "live"}]}})
def translated_captures():
    sent = [json.loads(r["body"] or "{}") for r in loopback.requests("/functions/v1/quick-action")]
    return [png_size(b["image_base64"]) for b in sent if b.get("detect_and_translate") is True]


check("the run button is offered", wait_for("return !!document.querySelector('[data-testid=translate-run]')"))
click("translate-run")
check("the boxes are drawn over the live view", wait_for("return document.querySelectorAll('[data-item-id]').length === 1", 60))
check("the cloud got one capture of the whole viewer area (868 x 772)", translated_captures() == [(868, 772)], translated_captures())
check("the captured page is the current one, with the box", state("s.pages.length === 2 && (s.pageItemsMap[s.currentPageId] || []).length") == 1)
# With two pages the thumbnail strip shows: the re-run's capture leaves its 80 px out.
loopback.control("answer", {"operation": "detect_and_translate", "once": True, "body": {"patches": [
    {"text": "라이브 번역", "x": 200, "y": 120, "w": 320, "h": 90, "font_size": 28, "original": "live"}]}})
click("translate-rerun")
check("the re-run translates a fresh capture", wait_for("var s = window.__qorvelStore.getState(); return s.pages.length === 3"
                                                       " && (s.pageItemsMap[s.currentPageId] || []).length === 1", 60))
check("taken beside the strip (788 x 772)", translated_captures() == [(868, 772), (788, 772)], translated_captures())
check("the log has the live translation's start", "번역 시작..." in lines(), lines()[-6:])
wait_for("return document.querySelectorAll('[data-item-id]').length === 1")
bx, by = sync("var b = document.querySelector('[data-item-id]').getBoundingClientRect(); return [b.left + 10, b.top + b.height / 2];")
mx, my = geometry(main)[:2]
check("the box stands where the cloud put it, over the live view (viewer left 280 + 200)",
      abs(mx + bx - 10 - (200 + 80 + 200)) <= 2, (mx + bx - 10))
check("the box covers the pattern there", screen_pixel(int(mx + bx), int(my + by)) not in ("FF0000", "0000FF"),
      screen_pixel(int(mx + bx), int(my + by)))
# The screen settles a moment after the run's capture (the window draws the new boxes).
check("while the pattern shows around it", eventually(lambda: screen_pixel(*red) == "FF0000", 30), screen_pixel(*red))
screenshot("live-translated-boxes")

# ---- visible boxes keep the window; hidden, a click goes through to the window beneath ----
cx, cy = geometry(clicks_win)[:2]
target = (cx + 100, cy + 60)
xdotool("mousemove", *target)
follower_ticks()
check("with boxes shown main takes the pointer over the slot", not click_through(main))
check("the boxes toggle is offered", wait_for("var b = document.querySelector('[data-testid=boxes-toggle]'); return b && b.textContent === '박스 보임'"))
click("boxes-toggle")
check("the boxes are hidden", wait_for("return document.querySelectorAll('[data-item-id]').length === 0"))
xdotool("mousemove", target[0] + 5, target[1])
check("then main lets the pointer through over the slot", eventually(lambda: click_through(main), 30))


def clicks():
    with open(clicks_log) as f:
        return f.read().count("ButtonPress event")


before = clicks()
xdotool("click", 1)
check("an X click reaches the window beneath", eventually(lambda: clicks() > before, 20), clicks())

# ---- docking: the overlay on the slot ----
click("dock-button")
check("docking turns on", wait_for("return window.__qorvelStore.getState().isDockingEnabled === true"))
check("the dock button says so", wait_for("return document.querySelector('[data-testid=dock-button]').textContent === '도킹 ON'"))
check("the overlay stands on the dock slot", eventually(lambda: geometry(overlay) == (200, 128, 868, 772, True), 30), geometry(overlay))
xdotool("mousemove", target[0], target[1] + 5)
check("main lets the pointer through over the slot with docking on", eventually(lambda: click_through(main), 30))
before = clicks()
xdotool("click", 1)
check("and an X click there passes main and the overlay to the window beneath", eventually(lambda: clicks() > before, 20), clicks())
screenshot("live-docking")


def dialog_case(name, opened, button, closed, open_script=None, open_click=None):
    """Opens a dialog, checks that main takes the pointer over the slot while it is open, clicks
    its button with a real X click, and checks that main lets the pointer through again."""
    if open_script:
        sync(open_script)
    if open_click:
        x_click(open_click)
    if not check(name + ": it opens", wait_for("return !!document.querySelector('[data-testid=%s]')" % opened, 30)):
        return
    xdotool("mousemove", target[0], target[1])
    follower_ticks()
    check(name + ": main takes the pointer over the slot while it is open", not click_through(main))
    screenshot("live-dialog-" + name.replace(" ", "-"))
    check(name + ": the page sees the pointer over its button", x_click(button))
    check(name + ": a real click answers it", wait_for(closed, 30))
    xdotool("mousemove", target[0] + 3, target[1] + 3)
    check(name + ": afterwards main lets the pointer through again", eventually(lambda: click_through(main), 30))


NO_DIALOG = "return window.__qorvelStore.getState().openDialog === null"
dialog_case("confirm", "confirm-cancel", "confirm-cancel", NO_DIALOG,
            open_script="window.__qorvelStore.getState().confirmAction('확인할까요?'); return true;")
dialog_case("choice", "choice-b", "choice-b", NO_DIALOG,
            open_script="window.__qorvelStore.getState().chooseOption('고르세요', [{label: '가', value: 'a'}, {label: '나', value: 'b'}]); return true;")
dialog_case("translate set-up", "setup-cancel", "setup-cancel", NO_DIALOG,
            open_script="window.__qorvelStore.getState().setupTranslate(); return true;")
dialog_case("PDF preview", "pdf-preview-close", "pdf-preview-close", NO_DIALOG,
            open_script="window.__qorvelStore.getState().showDialog('pdfPreview', {fileName: 'a_KO_translated.pdf', baseName: 'a', pdfBytes: null}); return true;")
dialog_case("settings", "settings-close", "settings-close", "return !document.querySelector('[data-testid=settings-close]')",
            open_click="settings-button")
dialog_case("sign-in dialog", "login-close", "login-close", "return !document.querySelector('[data-testid=login-screen]')",
            open_script="window.__qorvelStore.getState().setShowLoginModal(true); return true;")
dialog_case("account menu", "account-menu", "account-button", "return !document.querySelector('[data-testid=account-menu]')",
            open_click="account-button")

# The account menu open while the user is signed out from the other window: the client there
# removes the stored session and tells the other pages on its channel.
x_click("account-button")
check("the account menu opens again", wait_for("return !!document.querySelector('[data-testid=account-menu]')", 30))
xdotool("mousemove", target[0], target[1])
follower_ticks()
check("with the menu open main takes the pointer", not click_through(main))
overlay_page = session.pages(labels=("overlay",)).get("overlay")
main_page = session.pages(labels=("main",)).get("main")
session.switch(overlay_page)
signed_out = sync("""var key = Object.keys(localStorage).filter(function (k) { return /^sb-.*-auth-token$/.test(k); })[0];
if (!key) return false;
localStorage.removeItem(key);
new BroadcastChannel(key).postMessage({ event: 'SIGNED_OUT', session: null });
return true;""")
session.switch(main_page)
check("the other window signs out", signed_out)
check("the main page follows: the sign-in button is back", wait_for("return !!document.querySelector('[data-testid=sign-in-button]')", 30))
check("and the menu is gone", wait_for("return !document.querySelector('[data-testid=account-menu]')"))
xdotool("mousemove", target[0] + 4, target[1] + 2)
check("main lets the pointer through again: the closed menu was reported", eventually(lambda: click_through(main), 30))

# ---- off again ----
click("dock-button")
check("docking off hides the overlay", eventually(lambda: not geometry(overlay)[4], 30), geometry(overlay))
click("live-mode-button")
check("live mode turns off", wait_for("return window.__qorvelStore.getState().scanOn === false"))
check("main is clickable again", eventually(lambda: not click_through(main), 30))
check("and no longer above", eventually(lambda: "_NET_WM_STATE_ABOVE" not in states(main), 30), states(main))
check("the frame and the viewer are opaque again",
      wait_for("return document.querySelector('[data-testid=frame]').style.backgroundColor === 'rgb(10, 13, 18)'"
               " && document.querySelector('[data-testid=document-viewer]').style.backgroundColor !== 'transparent'"))
screenshot("live-after")

for p in children:
    p.terminate()
session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0)) || { echo "--- driver log"; tail -30 "$WORK/driver.log"; exit 1; }
echo "all checks passed"
