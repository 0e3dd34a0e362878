#!/usr/bin/env bash
# The web view's own context menu and keys in the real program: no menu item and no key reloads
# the page (a reload throws away every loaded page and every translated box), and a text field
# keeps its editing menu.
source "$(dirname "$0")/shell_lib.bash"
start_display
# Every window the X server maps on the desktop, as it maps it: the menus are among them.
stdbuf -oL xev -root -event substructure >"$WORK/maps.log" 2>/dev/null &
PIDS+=($!)

export QORVEL WORK
python3 - <<'PY'
import os, re, subprocess, sys
import webdriver
from checks import check
import checks
from webdriver import eventually


def sh(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=60).stdout

def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=60)

def menus_shown():
    """The popup windows mapped so far, in order (window ids): every window mapped outside the
    window manager's care, except the toolkit's small off-screen helpers, and except those still
    there that say they are something other than a menu (a tooltip, say)."""
    with open(os.path.join(os.environ["WORK"], "maps.log")) as f:
        log = f.read()
    helpers = set(re.findall(r"window (0x[0-9a-f]+), \(-100,-100\), width 10, height 10", log))
    mapped = re.findall(r"MapNotify event.*?\n.*?window (0x[0-9a-f]+), override YES", log)
    def menu(w):
        kind = sh("xprop", "-id", w, "_NET_WM_WINDOW_TYPE")
        return "_NET_WM_WINDOW_TYPE(ATOM) =" not in kind or "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind
    return [w for w in mapped if w not in helpers and menu(w)]

session = webdriver.start()
main = session.pages().get("main")
check("the main page is up", main is not None)
session.switch(main)
win = next(l.split()[0] for l in sh("xwininfo", "-root", "-tree").splitlines() if '"Qorvel — 만화 번역 뷰어":' in l)
info = sh("xwininfo", "-id", win)
X = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
Y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
xdotool("windowactivate", "--sync", win)

# A text field of our own over the page, and two signs of a reload: the page's own value goes, and
# the tab's session storage keeps a note written when the page is left.
session.sync("""window.__notReloaded = true; window.__menus = [];
// Last on the way up: whether the page left the menu to the engine.
window.addEventListener('contextmenu', function (e) {
  window.__menus.push([e.target.id || e.target.tagName, e.defaultPrevented]); });
window.addEventListener('beforeunload', function () { sessionStorage.setItem('left', '1'); });
var field = document.createElement('textarea'); field.id = 'menu-probe'; field.value = 'abc';
field.style.cssText = 'position:fixed;left:300px;top:300px;width:300px;height:100px;z-index:99999;font-size:20px';
document.body.appendChild(field);
if (document.activeElement) document.activeElement.blur();""")

def field_value():
    return session.sync("return document.getElementById('menu-probe').value")

RELOAD_KEYS = ["F5", "ctrl+r", "ctrl+shift+r", "shift+F5", "ctrl+F5", "XF86Reload", "XF86Refresh"]

# Outside a text field the engine would offer Back, Forward, Stop and Reload only. With those gone
# there is nothing to show; a menu shown anyway would take Down + Return as "Reload".
xdotool("mousemove", X + 900, Y + 600, "click", 3)
menus = lambda: session.sync("return window.__menus || null")
asked = eventually(lambda: menus(), 120)
check("the page leaves that menu to the engine", bool(asked) and asked[0][1] is False, asked)
xdotool("key", "Down", "Return")
for key in RELOAD_KEYS:
    xdotool("key", key)

# In the text field the editing items stay: the first of them, Cut, takes the selected text.
session.sync("var f = document.getElementById('menu-probe'); f.focus(); f.select();")
for key in RELOAD_KEYS:
    xdotool("key", key)
xdotool("mousemove", X + 400, Y + 350, "click", 3)

def at_pointer(w):
    """True when the menu window w is on screen with its corner at the pointer (where it opened)."""
    info = sh("xwininfo", "-id", w)
    x, y = (re.search(k + r":\s+(-?\d+)", info) for k in ("Absolute upper-left X", "Absolute upper-left Y"))
    return ("IsViewable" in info and x is not None and y is not None
            and abs(int(x.group(1)) - (X + 400)) <= 8 and abs(int(y.group(1)) - (Y + 350)) <= 8)

shown = eventually(lambda: (lambda m: m if m and at_pointer(m[-1]) else None)(menus_shown()), 120)
check("a text field shows a menu, and the page elsewhere showed none before it", shown is not None and len(shown) == 1, shown)
check("that menu is the text field's", (menus() or [None])[-1] == ["menu-probe", False], menus())
xdotool("key", "Down", "Return")
check("the text field's menu cuts the selected text", eventually(lambda: field_value() == "", 120), field_value())
# What the keys and the menu asked for has long been handled by now: the page is the same one.
xdotool("mousemove", X + 400, Y + 350, "click", 1)
xdotool("type", "kept")
check("typing after the keys reaches the same field", eventually(lambda: field_value() == "kept", 120), field_value())
check("no key and no menu item reloaded the page",
      session.sync("return window.__notReloaded === true && sessionStorage.getItem('left') === null") is True)
session.close()
sys.exit(checks.status())
PY
rc=$?
[[ $rc -eq 0 ]] || { echo "--- driver log"; tail -20 "$WORK/driver.log"; exit 1; }
echo "all checks passed"
