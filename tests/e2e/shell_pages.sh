#!/usr/bin/env bash
# Both pages in the real engine, driven through WebKitWebDriver: the command transport, the
# permission check, and the deep link of a later start reaching every page exactly once.
source "$(dirname "$0")/shell_lib.bash"
start_display

install_recording_browser http https mailto

export QORVEL WORK
python3 - <<'PY'
import json, os, subprocess, sys, time, urllib.request
import webdriver
from checks import check
import checks
from webdriver import call, eventually


session = webdriver.start()
s = session.path

def in_page(handle, script, *args, asynchronous=False):
    call("POST", s + "/window", {"handle": handle})
    return call("POST", s + ("/execute/async" if asynchronous else "/execute/sync"),
                {"script": script, "args": list(args)})

labels = session.pages()
handles = list(labels.values())
check("two pages", len(call("GET", s + "/window/handles")) == 2, handles)
check("the pages know their windows", sorted(labels) == ["main", "overlay"], labels)
check("the pages are served from app://localhost",
      all(in_page(h, "return location.href") == "app://localhost/index.html" for h in handles))

check("the pages are a secure context with crypto.subtle",
      all(in_page(h, "return window.isSecureContext && !!(window.crypto && crypto.subtle)") is True for h in handles))
served = in_page(handles[0], """var done = arguments[0];
fetch('/made/up/path').then(function (r) { return r.text().then(function (t) { done([r.status, r.headers.get('content-type'), t.indexOf('<html') >= 0]); }); },
                            function (e) { done(String(e)); });""", asynchronous=True)
check("an unknown path is answered with the page shell", served == [200, "text/html", True], served)

# A probe of our own in each page keeps what the shell dispatches there, whatever the page is.
for h in handles:
    in_page(h, """window.__probeEvents = [];
      var set = window.__QORVEL__.listeners.get('deep-link://new-url') || new Set();
      set.add(function (payload) { window.__probeEvents.push({ event: 'deep-link://new-url', payload: payload }); });
      window.__QORVEL__.listeners.set('deep-link://new-url', set);""")

# The transport: answers, refusals and argument errors as the page sees them.
settle = """var done = arguments[arguments.length - 1];
Promise.allSettled(arguments[0].map(function (c) { return window.__QORVEL__.invoke(c[0], c[1]); }))
  .then(function (r) { done(r.map(function (x) { return x.status === 'fulfilled' ? ['ok', x.value] : ['err', x.reason]; })); });"""
cases = [
    (["shell:app.version", {}], ["ok", "2.1.10"]),
    (["shell:window.is_maximized", {}], ["ok", False]),
    (["shell:window.unmaximize", {}], ["err", "Command shell:window.unmaximize not allowed by ACL"]),
    (["shell:window.show", {}], ["err", "Command shell:window.show not allowed by ACL"]),
    (["shell:webview.create_webview_window", {}], ["err", "Command shell:webview.create_webview_window not allowed by ACL"]),
    (["shell:opener.open_url", {"url": "file:///etc/passwd"}], ["err", "Not allowed to open url file:///etc/passwd"]),
    (["Window_Action", {"action": "close"}], ["err", "Command Window_Action not found"]),
    (["window_action ", {"action": "close"}], ["err", "Command window_action  not found"]),
    (["window_action\u0000", {"action": "close"}], ["err", "Command window_action\u0000 not found"]),
    (["window_action", {}], ["err", "invalid args `action` for command `window_action`: command window_action missing required key action"]),
    (["window_action", {"action": True}], ["err", "invalid args `action` for command `window_action`: invalid type: boolean `true`, expected a string"]),
    (["window_action", {"action": "restore", "extra": 1}], ["ok", None]),
    (["window_action", {"action": "Close"}], ["ok", None]),
]
for page in ("main", "overlay"):
    got = in_page(labels[page], settle, [c for c, _ in cases], asynchronous=True)
    for (c, want), have in zip(cases, got):
        check("%s: %s %s answers %s" % (page, c[0], json.dumps(c[1]), want), have == want, have)

# Arguments as the page writes them: undefined is a missing key, text outside ASCII arrives as is,
# a lone surrogate (top level or nested) arrives as U+FFFD with the rest of its text.
got = in_page(labels["main"], """var done = arguments[0];
var nested = {width: ['a\\ud800b']};
Promise.allSettled([window.__QORVEL__.invoke('window_action', {action: undefined}),
                    window.__QORVEL__.invoke('update_sidebar_width', {width: 'é😀'}),
                    window.__QORVEL__.invoke('window_action'),
                    window.__QORVEL__.invoke('update_sidebar_width', {width: 'a\\ud800b'}),
                    window.__QORVEL__.invoke('update_sidebar_width', nested),
                    window.__QORVEL__.invoke('Window_Action\\udc00x', {})])
  .then(function (r) { var out = r.map(function (x) { return x.status === 'fulfilled' ? ['ok', x.value] : ['err', x.reason]; });
                       out.push(nested.width[0] === 'a\\ud800b'); done(out); });""",
              asynchronous=True)
check("undefined, text outside ASCII, lone surrogates and no arguments at all", got == [
    ["err", "invalid args `action` for command `window_action`: command window_action missing required key action"],
    ["err", "invalid args `width` for command `update_sidebar_width`: invalid type: string \"é😀\", expected f64"],
    ["err", "invalid args `action` for command `window_action`: command window_action missing required key action"],
    ["err", "invalid args `width` for command `update_sidebar_width`: invalid type: string \"a\ufffdb\", expected f64"],
    ["err", "invalid args `width` for command `update_sidebar_width`: invalid type: sequence, expected f64"],
    ["err", "Command Window_Action\ufffdx not found"],
    True], got)

# A large argument travels whole.
big = in_page(labels["main"], """var done = arguments[0]; var text = 'x'.repeat(4 << 20);
window.__QORVEL__.invoke('window_action', {action: text}).then(function (v) { done(['ok', v]); }, function (e) { done(['err', e]); });""",
              asynchronous=True)
check("a 4 MB argument is accepted", big == ["ok", None], big)

# The URL opener and the link interception; other origins never load inside the view.
def opened():
    try:
        return open(os.environ["OPENED"]).read().split()
    except OSError:
        return []

def wait_opened(n):
    eventually(lambda: len(opened()) >= n, 60)
    return opened()

def driver_log():
    with open(os.path.join(os.environ["WORK"], "driver.log"), encoding="utf-8", errors="replace") as f:
        return f.read()

def refused(url):
    """Waits until the shell has refused a navigation to url (it says so on standard error)."""
    return eventually(lambda: "[Shell] refused navigation to %s\n" % url in driver_log(), 60)

main = labels["main"]
got = in_page(main, "var d = arguments[0]; window.__QORVEL__.invoke('shell:opener.open_url', {url: 'https://example.com/a'}).then(function (v) { d(['ok', v]); }, function (e) { d(['err', e]); });",
              asynchronous=True)
check("open_url answers null", got == ["ok", None], got)
check("open_url reached the default handler", wait_opened(1) == ["https://example.com/a"], opened())

in_page(main, """var links = [['new-window', 'https://example.com/b', '_blank'], ['same-window', 'https://example.com/c', ''],
  ['handled', 'https://example.com/e', '_blank'], ['after', 'https://example.com/g', '_blank']];
links.forEach(function (l) { var a = document.createElement('a'); a.id = l[0]; a.href = l[1]; a.textContent = l[0];
  if (l[2]) a.target = l[2]; a.style.cssText = 'position:fixed;left:10px;top:' + (10 + 40 * document.querySelectorAll('a').length) + 'px;z-index:99999;font-size:24px;background:#000';
  document.body.appendChild(a); });
document.getElementById('handled').addEventListener('click', function (e) { e.preventDefault(); });""")

def click(css):
    element = call("POST", s + "/element", {"using": "css selector", "value": css})
    ref = list(element.values())[0]
    return call("POST", s + "/element/%s/click" % ref, {})

click("#new-window")
check("a click on a _blank link opens it in the default handler",
      wait_opened(2) == ["https://example.com/a", "https://example.com/b"], opened())
click("#handled")
click("#same-window")
check("the same-window link is refused", refused("https://example.com/c"))
# A last _blank link: once it has reached the handler, the two clicks before it have been handled.
click("#after")
check("a link the page handles itself and a same-window link open nothing",
      wait_opened(3) == ["https://example.com/a", "https://example.com/b", "https://example.com/g"], opened())
check("the view stayed on its page after the same-window link", in_page(main, "return location.href") == "app://localhost/index.html")
in_page(main, "window.open('https://example.com/f'); location.href = 'https://example.com/d';")
check("navigation to another origin is refused", refused("https://example.com/d")
      and in_page(main, "return location.href") == "app://localhost/index.html")
check("window.open adds no page", len(call("GET", s + "/window/handles")) == 2)

# The title bar's drag region: a press there starts a window-manager move that follows the pointer.
def xwin(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return next(line.split()[0] for line in tree.splitlines() if '"%s":' % title in line)

def origin(wid):
    info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
    value = lambda key: int(next(l.split(":")[1] for l in info.splitlines() if key in l))
    return value("Absolute upper-left X"), value("Absolute upper-left Y")

def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)

import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
dpy = x11.XOpenDisplay(None)

def keyboard_grabbed():
    """True while another client holds the keyboard (AlreadyGrabbed)."""
    got = x11.XGrabKeyboard(dpy, x11.XDefaultRootWindow(dpy), 0, 1, 1, 0)
    if got == 0:
        x11.XUngrabKeyboard(dpy, 0)
        x11.XSync(dpy, 0)
    return got == 1

main_x = xwin("Qorvel — 만화 번역 뷰어")
in_page(main, """document.addEventListener('mousedown', function (e) {
  if (e.button === 0 && e.target.id === 'drag-probe') window.__QORVEL__.invoke('shell:window.start_dragging', {});
});
var region = document.createElement('div'); region.id = 'drag-probe';
region.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:40px;z-index:99999;background:#333';
document.body.appendChild(region);""")
x0, y0 = origin(main_x)
xdotool("mousemove", x0 + 100, y0 + 20, "mousedown", 1)
# The window manager holds the keyboard for the whole of a move it runs.
check("the press starts a window-manager move", eventually(keyboard_grabbed, 60))
for step in range(1, 6):
    xdotool("mousemove", x0 + 100 + 20 * step, y0 + 20 + 12 * step)
xdotool("mouseup", 1)
check("a press on the drag region moves the window with the pointer",
      eventually(lambda: origin(main_x) == (x0 + 100, y0 + 60), 60), (origin(main_x), (x0, y0)))

toggles = in_page(main, """var done = arguments[0], q = window.__QORVEL__, seen = [];
// The window manager answers a toggle in its own time: ask until the state has changed.
function until(want, left) {
  return q.invoke('shell:window.is_maximized', {}).then(function (m) {
    if (m === want || left === 0) return m;
    return new Promise(function (r) { setTimeout(r, 50); }).then(function () { return until(want, left - 1); });
  });
}
q.invoke('shell:window.toggle_maximize', {}).then(function () { return until(true, 1200); })
 .then(function (m) { seen.push(m); })
 .then(function () { return q.invoke('shell:window.toggle_maximize', {}); }).then(function () { return until(false, 1200); })
 .then(function (m) { seen.push(m); done(seen); },
       function (e) { done(String(e)); });""", asynchronous=True)
check("toggle_maximize maximizes, then restores", toggles == [True, False], toggles)

# Deep links: only a later start with exactly one qorvel: argument reaches the pages.
def later_start(*args):
    return subprocess.run([os.environ["QORVEL"], *args], timeout=120, capture_output=True).returncode

link, last = "qorvel://auth/callback?code=x", "qorvel://auth/callback?code=y"
for args in [(link,), (), ("qorvel://a", "qorvel://b"), ("https://example.com/",), ("QORVELX://a",), (last,)]:
    rc = later_start(*args)
    check("later start %s hands off and ends with 0" % (list(args),), rc == 0, rc)
# The hand-offs are handled in order: once the last link has arrived, every earlier one has too.
events = "return window.__probeEvents.filter(function (e) { return e.event === 'deep-link://new-url'; }).map(function (e) { return e.payload; });"
for page in ("main", "overlay"):
    got = eventually(lambda: (lambda e: e if [last] in e else None)(in_page(labels[page], events)), 60)
    check("%s received each link once, nothing else" % page, got == [[link], [last]], got)

# The pages' local storage outlives the process.
in_page(labels["main"], "localStorage.setItem('qorvel_probe', 'kept');")
# The close waits until the program has exited, so the next start is a first start again.
session.close()
session = webdriver.start()
s = session.path
main_again = session.pages().get("main")
kept = main_again and in_page(main_again, "return localStorage.getItem('qorvel_probe')")
check("local storage is kept between starts", kept == "kept", kept)
session.close()
sys.exit(checks.status())
PY
rc=$?
[[ $rc -eq 0 ]] || { echo "--- driver log"; tail -20 "$WORK/driver.log"; exit 1; }
echo "all checks passed"
