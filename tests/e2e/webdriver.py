"""What the end-to-end scripts and the benchmarks ask of WebKitWebDriver, in one place.

`start()` launches a driver of our own and, through it, the program; `Session.close()` ends the
session and waits until the program has exited, so that the next start of the same user (same
XDG_RUNTIME_DIR) finds no running instance to hand its arguments to. shell_lib.bash puts this
folder on PYTHONPATH.
"""
import atexit
import base64
import json
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

BASE = "http://127.0.0.1:%s" % os.environ.get("PORT", "0")
# The key under which WebDriver answers an element reference.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# A page of the real front end, with its document store, once loaded.
STORE_READY = "document.readyState === 'complete' && !!window.__QORVEL__ && !!window.__qorvelStore"

# One start attempt may take this long (a loaded machine starts the web engine slowly); a failed
# attempt is ended whole and tried again until the overall limit.
ATTEMPT_SECONDS = 180
START_SECONDS = 600


def call(method, path, body=None, timeout=120):
    """One WebDriver request; answers the reply's "value" (also for an error reply)."""
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(BASE + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return json.load(r)["value"]
    except urllib.error.HTTPError as e:
        return json.load(e)["value"]


def pointer(session, steps):
    """Real pointer actions: ("move", x, y) in viewport coordinates, ("move", x, y, element) from
    the element's centre, ("down",), ("up",), ("pause", ms)."""
    actions = []
    for step in steps:
        if step[0] == "move":
            origin = {ELEMENT: step[3]} if len(step) > 3 else "viewport"
            actions.append({"type": "pointerMove", "duration": 40, "origin": origin, "x": int(step[1]), "y": int(step[2])})
        elif step[0] in ("down", "up"):
            actions.append({"type": "pointerDown" if step[0] == "down" else "pointerUp", "button": 0})
        elif step[0] == "pause":
            actions.append({"type": "pause", "duration": step[1]})
    call("POST", session + "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]})
    call("DELETE", session + "/actions")


def keys(session, text, ctrl=False):
    """Real key presses of each character of text, with Control held when ctrl."""
    actions = [{"type": "keyDown", "value": "\ue009"}] if ctrl else []
    for ch in text:
        actions += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
    if ctrl:
        actions.append({"type": "keyUp", "value": "\ue009"})
    call("POST", session + "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    call("DELETE", session + "/actions")


def eventually(predicate, seconds=60, every=0.05):
    """Polls predicate until it answers something true or `seconds` pass; answers its last value."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(every)


# Answers once no animation of the page is running (endless ones, such as a spinner, aside) and
# nothing in the document has changed for three animation frames: a JavaScript animation writes
# its element's style every frame. By then the last change has been painted. Gives up (false)
# after about ten seconds of frames.
SETTLED = """var done = arguments[arguments.length - 1], quiet = 0, left = 600;
var changes = new MutationObserver(function () { quiet = 0; });
changes.observe(document.documentElement, { attributes: true, childList: true, characterData: true, subtree: true });
function moving() {
  return document.getAnimations().some(function (a) {
    return a.playState === 'running' && !(a.effect && a.effect.getComputedTiming().iterations === Infinity);
  });
}
(function frame() {
  quiet = moving() ? 0 : quiet + 1;
  if (quiet >= 3 || --left <= 0) { changes.disconnect(); done(quiet >= 3); } else requestAnimationFrame(frame);
})();"""


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _alive(pid):
    """True while pid exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                    out.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return out


def _end(pid, grace=30, seconds=30):
    """Waits up to `grace` seconds for pid to exit, then asks it to (SIGTERM), then makes it
    (SIGKILL)."""
    for sig, limit in ((None, grace), (signal.SIGTERM, seconds), (signal.SIGKILL, seconds)):
        if sig is not None:
            try:
                os.kill(pid, sig)
            except OSError:
                return
        if eventually(lambda: not _alive(pid), limit):
            return


_open = []


def _end_all():
    for session in list(_open):
        session.stop()


atexit.register(_end_all)
# The shell's cleanup ends the Python part with SIGTERM: end the driver and the program too.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


class Session:
    """One driver process, the program it launched, and their WebDriver session."""

    def __init__(self, driver, port, sid, program):
        self.driver, self.port, self.sid, self.program = driver, port, sid, program
        self.path = "/session/" + sid

    def handles(self):
        return call("GET", self.path + "/window/handles")

    def switch(self, handle):
        return call("POST", self.path + "/window", {"handle": handle})

    def sync(self, script, *args, timeout=120):
        return call("POST", self.path + "/execute/sync", {"script": script, "args": list(args)}, timeout=timeout)

    def state(self, expr):
        """An expression over the store's state `s`, evaluated in the page."""
        return self.sync("var s = window.__qorvelStore.getState(); return " + expr + ";")

    def run(self, script, *args, timeout=120):
        """An asynchronous script: it answers by calling its last argument."""
        return call("POST", self.path + "/execute/async", {"script": script, "args": list(args)}, timeout=timeout)

    def wait_for(self, script, seconds=120):
        """Runs script in the current page until it answers something true or `seconds` pass;
        answers its last value."""
        return eventually(lambda: self.sync(script), seconds, every=0.1)

    def element(self, css):
        """The reference of the first element matching css in the current page, or None."""
        found = call("POST", self.path + "/element", {"using": "css selector", "value": css})
        return found.get(ELEMENT) if isinstance(found, dict) else None

    def click(self, css):
        """A WebDriver click on the element matching css; True when it was clicked."""
        ref = self.element(css)
        answer = call("POST", self.path + "/element/%s/click" % ref, {}) if ref else "no element"
        if answer is not None:
            print("click %s: %s" % (css, answer), flush=True)
        return answer is None

    def click_testid(self, name):
        """click() on the element whose data-testid is name."""
        return self.click("[data-testid=%s]" % name)

    def type(self, css, text):
        """Sends text as key presses to the element matching css; True when it took them."""
        ref = self.element(css)
        answer = call("POST", self.path + "/element/%s/value" % ref, {"text": text}) if ref else "no element"
        if answer is not None:
            print("type into %s: %s" % (css, answer), flush=True)
        return answer is None

    def page(self, label="main", ready=STORE_READY, seconds=120):
        """Switches to the page `label` once `ready` holds in it; answers its handle, or None when
        it never did."""
        handle = self.pages(ready=ready, labels=(label,), seconds=seconds).get(label)
        if handle:
            self.switch(handle)
        return handle

    def take(self, answer):
        """Becomes the session that a new-session answer names; False when it names none."""
        if not (isinstance(answer, dict) and answer.get("sessionId")):
            return False
        self.sid = answer["sessionId"]
        self.path = "/session/" + self.sid
        return True

    def listening(self, seconds=30):
        """Waits until the driver answers its status; False when it does not within seconds or
        has exited."""
        def answers():
            try:
                urllib.request.urlopen("http://127.0.0.1:%d/status" % self.port, timeout=5).close()
                return True
            except OSError:
                return self.driver.poll() is not None and "exited"

        return eventually(answers, seconds) is True

    def load_file(self, data, name, kind):
        """Hands data to the page's store as one loaded file named name of type kind; answers
        whether the load finished."""
        self.run("""var done = arguments[arguments.length - 1];
var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
window.__loaded = false;
window.__qorvelStore.getState().handleFilesLoaded([new File([bytes], arguments[1], { type: arguments[2] })])
  .then(function () { window.__loaded = true; });
done(true);""", base64.b64encode(data).decode(), name, kind)
        return self.wait_for("return window.__loaded")

    def shot(self, name, folder=None):
        """A screenshot of the whole screen as folder/name.png once the current page has settled
        (SETTLED); folder is $SHOTS by default, and without one nothing is taken."""
        folder = os.environ.get("SHOTS", "") if folder is None else folder
        if not folder:
            return
        self.run(SETTLED, timeout=60)
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], check=False)

    def pages(self, ready="document.readyState === 'complete' && !!window.__QORVEL__", labels=("main", "overlay"),
              seconds=120):
        """{label: handle} of the pages named by labels once `ready` holds in each; what was found
        by then after `seconds`."""
        found = {}

        def look():
            for h in self.handles() or []:
                if h in found.values():
                    continue
                self.switch(h)
                label = self.sync("return (%s) && window.__QORVEL__.label" % ready)
                if label in labels:
                    found[label] = h
            return len(found) == len(labels)

        eventually(look, seconds, every=0.1)
        return found

    def close(self):
        """Ends the session and waits until the program and the driver have exited."""
        if self.sid:
            try:
                call("DELETE", self.path, timeout=60)
            except OSError:
                pass
            self.sid = None
        self.stop(grace=30)

    def stop(self, grace=0):
        """Ends the program (after `grace` seconds to exit by itself) and the driver."""
        for pid in self.program:
            _end(pid, grace)
        self.program = []
        if self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(30)
            except subprocess.TimeoutExpired:
                self.driver.kill()
                self.driver.wait()
        if self in _open:
            _open.remove(self)


def _launch_driver(log, extra_args, program):
    """Starts WebKitWebDriver on a free port (its output appended to log) and makes it the one
    that call() talks to; answers its Session, not yet connected to a program."""
    global BASE
    port = _free_port()
    with open(log, "ab") as out:
        driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % port] + extra_args, stdout=out, stderr=out)
    BASE = "http://127.0.0.1:%d" % port
    os.environ["PORT"] = str(port)
    session = Session(driver, port, "", program)
    _open.append(session)
    return session


def attach(target, program, log=None, seconds=None):
    """Connects a driver of our own to a program that is already running and listens for
    automation at `target` ("127.0.0.1:PORT", its WEBKIT_INSPECTOR_SERVER), for example one that
    restarted itself with the environment and arguments of a start(); answers the Session, whose
    close() also ends `program` (its process id). Tries again until `seconds` (START_SECONDS) pass:
    the program may not listen yet."""
    log = log or os.path.join(os.environ.get("WORK", "/tmp"), "driver.log")
    end = time.monotonic() + (seconds or START_SECONDS)
    last = None
    while time.monotonic() < end:
        session = _launch_driver(log, ["--target=%s" % target], [program])
        if session.listening():
            try:
                got = call("POST", "/session", {"capabilities": {}}, timeout=ATTEMPT_SECONDS)
            except OSError as e:
                got = {"error": str(e)}
            if session.take(got):
                return session
            last = got
        else:
            last = "the driver did not listen"
        if not _alive(program):
            last = "the program has exited (%s)" % (last,)
            break
        print("attaching failed (%s); trying again" % (last,), file=sys.stderr, flush=True)
        # Only the driver ends here: the program is not ours to restart.
        session.program = []
        session.stop()
        time.sleep(0.5)
    raise RuntimeError("no WebDriver session with %s: %s" % (target, last))


def start(binary=None, args=("--automation",), log=None, attempt_seconds=None, start_seconds=None):
    """Launches WebKitWebDriver and, through it, the program; answers the Session.

    Each attempt has attempt_seconds (ATTEMPT_SECONDS). An attempt that fails (the driver never
    listens, the program never connects) is ended whole, driver and program, before the next one
    starts; after start_seconds (START_SECONDS) in all, RuntimeError."""
    binary = binary or os.environ["QORVEL"]
    log = log or os.path.join(os.environ.get("WORK", "/tmp"), "driver.log")
    attempt_seconds = attempt_seconds or ATTEMPT_SECONDS
    end = time.monotonic() + (start_seconds or START_SECONDS)
    last = None
    while time.monotonic() < end:
        session = _launch_driver(log, [], [])
        driver = session.driver
        if session.listening():
            caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
                "binary": binary, "args": list(args)}}}}
            try:
                got = call("POST", "/session", caps, timeout=attempt_seconds)
            except OSError as e:
                got = {"error": str(e)}
            session.program = _children(driver.pid)
            if session.take(got):
                return session
            last = got
        else:
            last = "the driver did not listen"
        print("session start failed (%s); trying again" % (last,), file=sys.stderr, flush=True)
        session.stop()
    raise RuntimeError("no WebDriver session within %d s: %s" % (start_seconds or START_SECONDS, last))
