#!/usr/bin/env bash
# Live mode, docking and the window capture in the real program under Xvfb + openbox, driven
# through WebKitWebDriver.
source "$(dirname "$0")/shell_lib.bash"
start_display
# Keep-above and the snap need the window manager fully up before the program maps its windows.
wait_until 60 eval 'xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW' ||
  { fail "openbox announces its features"; exit 1; }

# A known pattern for the capture: left half red, right half blue.
convert -size 400x200 xc:'#ff0000' \( -size 400x200 xc:'#0000ff' \) +append "$WORK/pattern.png"

export QORVEL WORK
python3 - <<'PY'
import ctypes, json, os, re, subprocess, sys, time, urllib.request, base64
import webdriver
from checks import check
import checks
from webdriver import call, eventually
from xdesk import click_through, geometry, sh, states, window_by_title, xdotool
import xdesk

work = os.environ["WORK"]
children = []


def outer(win):
    """The frame's outer rectangle of a managed window (client plus _NET_FRAME_EXTENTS)."""
    x, y, w, h, _ = geometry(win)
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", sh("xprop", "-id", str(win), "_NET_FRAME_EXTENTS"))
    l, r, t, b = map(int, m.groups()) if m else (0, 0, 0, 0)
    return (x - l, y - t, w + l + r, h + t + b)

def stacking():
    return [int(x, 16) for x in re.findall(r"0x[0-9a-f]+", sh("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))]

def app_window(title, x, y, w=300, h=200):
    """Another application's window: xmessage with a title of our choosing."""
    p = subprocess.Popen(["xmessage", "-title", title, "-geometry", "%dx%d+%d+%d" % (w, h, x, y), "docking test"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    children.append(p)
    return window_by_title(title)

def log_lines():
    with open(os.path.join(work, "driver.log"), encoding="utf-8", errors="replace") as f:
        return [l.rstrip("\n") for l in f]

# ---- the program ----
session = webdriver.start()
s = session.path
labels = session.pages()
check("both pages are up", sorted(labels) == ["main", "overlay"], labels)
call("POST", s + "/window", {"handle": labels["main"]})

def invoke(cmd, args):
    got = call("POST", s + "/execute/async", {"script": """var done = arguments[arguments.length - 1];
window.__QORVEL__.invoke(arguments[0], arguments[1]).then(function (v) { done(['ok', v]); }, function (e) { done(['err', String(e)]); });""",
        "args": [cmd, args]})
    return got

def follower_ticks(n=5):
    xdesk.follower_ticks(session.program[0], os.environ["QORVEL"], n)

main = window_by_title("Qorvel — 만화 번역 뷰어")
overlay = window_by_title("Qorvel Docking Overlay")
check("the two windows exist", main and overlay, (main, overlay))
xdotool("windowmove", main, 200, 100)
eventually(lambda: geometry(main)[:2] == (200, 100))

# ---- live mode ----
r = invoke("toggle_scan_mode", {"scanOn": True})
check("toggle_scan_mode on answers null", r == ["ok", None], r)
check("live mode keeps main above", eventually(lambda: "_NET_WM_STATE_ABOVE" in states(main)), states(main))
check("live mode logs", eventually(lambda: "[ScanMode] scan_on=true" in log_lines()))

# Click-through follows the pointer over the slot (sidebar 400: slot x 200..1068, y 128..900).
invoke("update_sidebar_width", {"width": 400})
xdotool("mousemove", 500, 500)
check("over the slot the pointer goes through main", eventually(lambda: click_through(main)))
xdotool("mousemove", 1060, 500)   # right - 8
check("at the slot's right inset main is clickable", eventually(lambda: not click_through(main)))
xdotool("mousemove", 900, 150)    # toolbar strip
check("over the toolbar strip main is clickable", eventually(lambda: not click_through(main)))
xdotool("mousemove", 1300, 500)   # the panel
check("over the panel main is clickable", eventually(lambda: not click_through(main)))
xdotool("mousemove", 500, 500)
check("back over the slot it goes through again", eventually(lambda: click_through(main)))
invoke("set_modal_open", {"open": True})
check("an open dialog makes main clickable", eventually(lambda: not click_through(main)))
xdotool("mousemove", 520, 520)
follower_ticks()
check("and it stays so while the dialog is open", not click_through(main))
invoke("set_modal_open", {"open": False})
check("closing the dialog resumes click-through", eventually(lambda: click_through(main)))

r = invoke("toggle_scan_mode", {"scanOn": False})
check("toggle_scan_mode off answers null", r == ["ok", None], r)
check("live mode off: no longer above", eventually(lambda: "_NET_WM_STATE_ABOVE" not in states(main)), states(main))
check("live mode off: main clickable", eventually(lambda: not click_through(main)))
check("live mode off logs", eventually(lambda: "[ScanMode] scan_on=false" in log_lines()))

# ---- the window capture of the viewer area ----
pattern = subprocess.Popen(["display", "-title", "pattern", "-geometry", "+300+300", os.path.join(work, "pattern.png")],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
children.append(pattern)
pattern_win = window_by_title("pattern")
# The pattern is raised over the viewer area, so that the screen shows it there whatever the page
# draws (the page of a build with the front end is not see-through outside live mode).
xdotool("windowactivate", "--sync", pattern_win)
def on_screen(x, y):
    return subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                          capture_output=True, text=True).stdout
eventually(lambda: "#FF0000" in on_screen(350, 350) and "#0000FF" in on_screen(1000, 450))
r = invoke("capture_window_to_b64", {"skipSave": True})
ok = r[0] == "ok"
check("capture_window_to_b64 answers", ok, r)
if ok:
    path = os.path.join(work, "window.png")
    with open(path, "wb") as f:
        f.write(base64.b64decode(r[1]))
    size = sh("identify", "-format", "%w %h", path)
    check("the capture is the viewer area (868 x 772)", size == "868 772", size)
    pat_x, pat_y = geometry(pattern_win)[:2]
    def px(x, y):
        return sh("convert", path, "-format", "%[hex:u.p{" + "{},{}".format(x - 200, y - 128) + "}]", "info:").strip()[:6]
    check("it shows the red half of the pattern on screen", px(pat_x + 50, pat_y + 50) == "FF0000", px(pat_x + 50, pat_y + 50))
    check("and the blue half", px(pat_x + 750, pat_y + 150) == "0000FF", px(pat_x + 750, pat_y + 150))
    # Saved: the file holds exactly the answered bytes, and the line names it.
    caps = os.path.join(work, "caps")
    r = invoke("capture_window_to_b64", {"saveDir": caps + "/", "skipSave": False})
    files = sorted(os.listdir(caps)) if os.path.isdir(caps) else []
    check("a saved window capture writes one file", r[0] == "ok" and len(files) == 1, (r[0], files))
    if files:
        saved = os.path.join(caps, files[0])
        with open(saved, "rb") as f:
            data = f.read()
        check("the file is the answered PNG", base64.b64encode(data).decode() == r[1])
        line = "[CaptureWindow] saved: %s (%dKB, 868x772)" % (saved, len(data) // 1024)
        check("the save is logged", eventually(lambda: line in log_lines()), line)
pattern.terminate()

# ---- docking ----
r = invoke("set_lens_active", {"active": True})
check("set_lens_active answers null", r == ["ok", None], r)
check("docking logs under its lock", eventually(lambda: "[Backend] Docking (lens) ON" in log_lines()))
check("the overlay is shown on the slot",
      eventually(lambda: geometry(overlay) == (200, 128, 868, 772, True)), geometry(overlay))
check("the overlay is kept above", eventually(lambda: "_NET_WM_STATE_ABOVE" in states(overlay)), states(overlay))

def top_level_under_pointer():
    """The tree of the top-level (a window manager's frame, or a window of its own) that takes the
    pointer; empty when the pointer goes through to the root window."""
    found = [w for w in sh("xdotool", "getmouselocation", "--shell").split() if w.startswith("WINDOW=")]
    tree = sh("xwininfo", "-id", found[0].split("=")[1], "-tree") if found else ""
    lines = tree.splitlines()
    return "" if len(lines) > 1 and "(the root window)" in lines[1] else tree

# The overlay's frame, which the window manager made while the overlay was hidden, must let the
# pointer through as the overlay does.
xdotool("mousemove", 600, 500)
check("the pointer over the slot is not taken by the overlay's frame",
      eventually(lambda: "Qorvel Docking Overlay" not in top_level_under_pointer(), 10), top_level_under_pointer()[:300])
xdotool("windowmove", main, 300, 150)
check("the overlay follows a move of main",
      eventually(lambda: geometry(overlay) == (300, 178, 868, 772, True)), geometry(overlay))
invoke("update_sidebar_width", {"width": 500})
check("and a new panel width",
      eventually(lambda: geometry(overlay)[:4] == (300, 178, 768, 772)), geometry(overlay))
invoke("update_sidebar_width", {"width": 400})
eventually(lambda: geometry(overlay)[:4] == (300, 178, 868, 772))
# slot: x 300..1168, y 178..950

def drop(win, x, y):
    """Press on the window and release over (x, y), as at the end of a drag."""
    gx, gy = geometry(win)[:2]
    xdotool("windowactivate", "--sync", win)
    xdotool("mousemove", gx + 20, gy + 20)
    xdotool("mousedown", 1)
    follower_ticks()   # the follower sees the button down
    xdotool("mousemove", x, y)
    follower_ticks()
    xdotool("mouseup", 1)
    follower_ticks()   # and its release over (x, y)

editor = app_window("Editor notes", 400, 400)
drop(editor, 600, 500)
check("a window released over the slot is moved into it",
      eventually(lambda: outer(editor) == (300, 178, 868, 772)), outer(editor))
check("and put at the bottom", eventually(lambda: stacking()[:1] == [editor]), stacking())
check("the snap is logged", eventually(lambda: "[Docking] 'Editor notes' → 슬롯 868x772 정렬" in log_lines()),
      [l for l in log_lines() if "Docking" in l])

own = app_window("Qorvel notes", 450, 450)
before = outer(own)
drop(own, 600, 500)
check("a window titled Qorvel is not snapped", outer(own) == before, (before, outer(own)))

other = app_window("Other app", 1300, 300)
before = outer(other)
drop(other, 1300, 400)   # over the panel, outside the slot
check("a release outside the slot snaps nothing", outer(other) == before, (before, outer(other)))

r = invoke("set_lens_active", {"active": False})
check("docking off hides the overlay", eventually(lambda: not geometry(overlay)[4]), geometry(overlay))
check("docking off makes main clickable", not click_through(main))
check("the overlay still lets the pointer through", click_through(overlay))

for p in children:
    p.terminate()
session.close()
sys.exit(checks.status())
PY
rc=$?
[[ $rc -eq 0 ]] || { echo "--- driver log"; tail -30 "$WORK/driver.log"; exit 1; }
echo "all checks passed"
