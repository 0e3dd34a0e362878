#!/usr/bin/env bash
# The self-update road in the real test program, from a signed update feed on the loopback: a
# copy of qorvel-test in a folder of its own is offered qorvel-test-next (the same program with
# the next version), signed with the test build's update key. A feed that is unreachable, missing,
# not JSON or not newer shows nothing; a tampered package, a package signed by a foreign key and
# a download closed or reset half-way each end in the error view and leave the installed program as it was
# (a manual download that cannot be opened says why there)
# (it starts again afterwards); "Later" holds across a restart; "Update now" shows the progress,
# installs, and the program restarts as the new version with its windows. Leaves screenshots in
# $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
SOURCE="${QORVEL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
if ! embeds_front_end; then
  echo "skip: the program was built with its small built-in page (QORVEL_WEB=OFF)"
  exit 77
fi
command -v minisign >/dev/null || { echo "skip: minisign is not installed"; exit 77; }
[[ -x "$BIN/qorvel-test-next" ]] || { echo "FAIL: $BIN/qorvel-test-next is missing"; exit 1; }
start_display

export INSTALLED="$WORK/install/qorvel-test" FEED="$WORK/feed"
export OLD_VERSION="${QORVEL_TEST_VERSION:-2.1.10}" NEW_VERSION="${QORVEL_TEST_NEXT_VERSION:-2.1.11}"
mkdir -p "$WORK/install" "$FEED" "$WORK/keys"
cp "$BIN/qorvel-test" "$INSTALLED" && chmod 755 "$INSTALLED"

# The packages. The test build trusts tests/support/service/update-test.pub; its secret key
# signs test packages only. The foreign key is made here and thrown away with $WORK.
export PACKAGE="$FEED/qorvel-$NEW_VERSION"
cp "$BIN/qorvel-test-next" "$PACKAGE"
sign() {  # sign KEY FILE SIGNATURE TRUSTED_COMMENT
  minisign -S -s "$1" -m "$2" -x "$3" -t "$4" >/dev/null
}
sign "$SOURCE/tests/support/service/update-test.key" "$PACKAGE" "$PACKAGE.minisig" "qorvel test build version:$NEW_VERSION"
minisign -G -W -f -p "$WORK/keys/foreign.pub" -s "$WORK/keys/foreign.key" >/dev/null
sign "$WORK/keys/foreign.key" "$PACKAGE" "$PACKAGE.foreign.minisig" "qorvel test build version:$NEW_VERSION"
# The signed package with one byte changed in its middle.
export TAMPERED="$FEED/qorvel-$NEW_VERSION-tampered"
cp "$PACKAGE" "$TAMPERED"
python3 - "$TAMPERED" <<'PY'
import os, sys
with open(sys.argv[1], "r+b") as f:
    middle = os.path.getsize(sys.argv[1]) // 2
    f.seek(middle)
    byte = f.read(1)
    f.seek(middle)
    f.write(bytes([byte[0] ^ 0x5A]))
PY

start_loopback --static "/updater=$FEED"

export WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import atexit, hashlib, json, os, subprocess, sys, time, urllib.parse
import loopback
import webdriver
from webdriver import call, eventually

failures = 0
INSTALLED, FEED, PACKAGE, TAMPERED = (os.environ[k] for k in ("INSTALLED", "FEED", "PACKAGE", "TAMPERED"))
OLD, NEW = os.environ["OLD_VERSION"], os.environ["NEW_VERSION"]
ORIGIN = os.environ["QORVEL_TEST_LOOPBACK"]
FEED_PATH = "/updater/latest.json"
SNOOZE_KEY = "qorvel_update_snooze_until"
SNOOZE_MS = 24 * 60 * 60 * 1000
READY = "document.readyState === 'complete' && !!window.__QORVEL__ && !!window.__qorvelStore"


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else "  " + str(detail)), flush=True)
    failures += 0 if ok else 1
    return ok


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


ORIGINAL = digest(INSTALLED)


def shot(program, name):
    """A screenshot once the program's page has settled."""
    program.session.shot(name)


def read(path):
    with open(path) as f:
        return f.read()


def write_feed(version, url, signature, notes="Faster export.\nNew fonts."):
    feed = {"version": version, "notes": notes, "pub_date": "2026-12-01T09:00:00Z", "url": url,
            "signature": signature}
    with open(FEED + "/latest.json.part", "w") as f:
        json.dump(feed, f)
    os.replace(FEED + "/latest.json.part", FEED + "/latest.json")


def offer(package_path, signature_file):
    write_feed(NEW, ORIGIN + package_path, read(signature_file))


def programs():
    """Process ids of the installed program that are running (not ended, not zombies)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % entry)
        except OSError:
            continue
        if exe in (INSTALLED, INSTALLED + " (deleted)") and webdriver._alive(int(entry)):
            found.append(int(entry))
    return found


def feed_requests():
    return loopback.requests(FEED_PATH)


class Program:
    """The program through one WebDriver session, on its main page."""

    def __init__(self, session):
        self.session = session
        self.s = session.path
        self.main = session.pages(ready=READY, labels=("main",)).get("main")
        if self.main:
            session.switch(self.main)

    def sync(self, script, *args):
        return call("POST", self.s + "/execute/sync", {"script": script, "args": list(args)})

    def wait(self, script, limit=60):
        return eventually(lambda: self.sync(script), limit, every=0.1)

    def click(self, testid):
        found = call("POST", self.s + "/element", {"using": "css selector", "value": "[data-testid=%s]" % testid})
        ref = found.get("element-6066-11e4-a52e-4f735466cecf") if isinstance(found, dict) else None
        return ref is not None and call("POST", self.s + "/element/%s/click" % ref, {}) is None

    def phase(self):
        return self.sync("var m = document.querySelector('[data-testid=update-modal]'); return m ? m.dataset.phase : 'idle';")

    def text(self, testid):
        return self.sync("var e = document.querySelector('[data-testid=' + arguments[0] + ']'); return e ? e.textContent : null;", testid)

    def shell(self, name, args=None):
        """One shell operation from the page: ["ok", value] or ["error", text]."""
        answer = call("POST", self.s + "/execute/async", {"script":
            "var done = arguments[arguments.length - 1]; window.__QORVEL__.invoke(arguments[0], arguments[1])"
            ".then(function (v) { done(['ok', v === undefined ? null : v]); }, function (e) { done(['error', String(e)]); });",
            "args": [name, args or {}]})
        return answer if isinstance(answer, list) else ["webdriver", answer]

    def reload(self):
        """A new start of the main page (its update check runs again); the Korean UI."""
        self.sync("location.reload(); return true;")
        # The old document may still answer for a moment: wait for one without our mark.
        self.wait("return (%s) && !window.__updateRoadMark;" % READY, 120)
        self.sync("window.__updateRoadMark = true; return true;")

    def settled_nothing(self):
        """After the page's own check was served: the shell's answer to the same check (the
        page's was sent first), and, two drawn frames later, the dialog's phase."""
        answer = self.shell("shell:updater.check")
        call("POST", self.s + "/execute/async", {"script":
            "var done = arguments[arguments.length - 1];"
            " requestAnimationFrame(function () { requestAnimationFrame(function () { setTimeout(function () { done(true); }, 0); }); });",
            "args": []})
        return answer, self.phase()


def start_program():
    session = webdriver.start(INSTALLED)
    program = Program(session)
    if not check("the installed program starts with its main page", program.main is not None,
                 {"program": [(q, webdriver._alive(q)) for q in session.program], "handles": session.handles(),
                  "running": programs()}):
        sys.exit(1)  # nothing below can be seen without it
    program.sync("localStorage.setItem('qorvel_ui_lang', 'KO'); window.__qorvelStore.getState().setUiLang('KO');"
                 " window.__updateRoadMark = true; return true;")
    return program


# 1. Feeds that offer nothing: unreachable, missing, not JSON, not a JSON object, not newer.
loopback.control("clear")
loopback.control("answer", {"path": FEED_PATH, "reset": True, "once": False})
p = start_program()
check("the program asked the feed at its start", eventually(lambda: len(feed_requests()) >= 1, 60), feed_requests())
agent = [loopback.header(r, "User-Agent") for r in feed_requests()]
check("as version %s" % OLD, agent and all(a == "Qorvel/" + OLD for a in agent), agent)
NOTHING = [
    ("an unreachable feed", {"path": FEED_PATH, "reset": True}, "error"),
    ("a missing feed", {"path": FEED_PATH, "status": 404, "body": "no such file"}, "error"),
    ("a feed that is not JSON", {"path": FEED_PATH, "body": "<html>maintenance</html>", "content_type": "text/html"}, "error"),
    ("a feed that is not an object", {"path": FEED_PATH, "body": ["2.1.11"]}, "error"),
    ("a feed of an older version", {"path": FEED_PATH, "body": {"version": "2.1.9", "url": ORIGIN + "/updater/old", "signature": "x"}}, "ok"),
    ("a feed of this version", {"path": FEED_PATH, "body": {"version": OLD, "url": ORIGIN + "/updater/same", "signature": "x"}}, "ok"),
]
for i, (what, answer, kind) in enumerate(NOTHING):
    loopback.control("forget-answers")
    loopback.control("answer", dict(answer, once=False))
    if i > 0:
        loopback.control("clear")
        p.reload()
        eventually(lambda: len(feed_requests()) >= 1, 60)
    got, phase = p.settled_nothing()
    check("%s shows nothing" % what, phase == "idle" and got[0] == kind and (kind == "error" or got[1] is None),
          (phase, got))
loopback.control("forget-answers")

# 2. Packages that must not be installed: each ends in the error view; the program file stays.
write_feed(NEW, ORIGIN + "/updater/qorvel-" + NEW, read(PACKAGE + ".minisig"))
BAD = [
    ("a tampered package", lambda: offer("/updater/" + os.path.basename(TAMPERED), PACKAGE + ".minisig"),
     "update signature does not match the package"),
    ("a package signed by a foreign key", lambda: offer("/updater/qorvel-" + NEW, PACKAGE + ".foreign.minisig"),
     "update was signed with another key"),
    ("a download cut half-way", lambda: (offer("/updater/qorvel-cut", PACKAGE + ".minisig"), loopback.control(
        "answer", {"path": "/updater/qorvel-cut", "file": PACKAGE, "cut_mid_body": True})),
     "update download was cut off"),
    ("a download reset half-way", lambda: (offer("/updater/qorvel-reset", PACKAGE + ".minisig"), loopback.control(
        "answer", {"path": "/updater/qorvel-reset", "file": PACKAGE, "reset_mid_body": True})),
     "update download failed: "),
]
for i, (what, arrange, expected) in enumerate(BAD):
    arrange()
    p.sync("localStorage.removeItem(arguments[0]); return true;", SNOOZE_KEY)
    p.reload()
    offered = p.wait("var v = document.querySelector('[data-testid=update-versions]');"
                     " return document.querySelector('[data-testid=update-modal][data-phase=available]') && v ? v.textContent : null;")
    check("%s: the dialog offers the new version" % what, offered == "v%s → v%s" % (OLD, NEW), offered)
    if i == 0:
        check("with its release notes", p.text("update-notes") == "Faster export.\nNew fonts.", p.text("update-notes"))
        shot(p, "update-available")
    check("%s: Update now" % what, p.click("update-now"))
    ended = p.wait("return document.querySelector('[data-testid=update-modal][data-phase=error]') ? "
                   "[document.querySelector('[data-testid=update-title]').textContent,"
                   " (document.querySelector('[data-testid=update-error]') || {}).textContent] : null;", 120)
    check("%s ends in the error view" % what, isinstance(ended, list) and ended[0] == "자동 업데이트 실패"
          and expected in (ended[1] or ""), ended)
    if i == 0:
        shot(p, "update-error")
        # This desktop has no handler of http addresses: the manual download cannot be opened,
        # and the error view tells why in place of the install's error.
        check("a manual download that cannot be opened says why in the error view", p.click("update-manual") and p.wait(
            "var e = document.querySelector('[data-testid=update-error]');"
            " return e && e.textContent !== %s && e.textContent;" % json.dumps(ended[1] if isinstance(ended, list) else "")),
            p.text("update-error"))
        check("and stays in the error view", p.phase() == "error")
        shot(p, "update-manual-refused")
    check("%s leaves the installed program as it was" % what,
          digest(INSTALLED) == ORIGINAL and os.stat(INSTALLED).st_mode & 0o7777 == 0o755)
    check("and nothing beside it", sorted(os.listdir(os.path.dirname(INSTALLED))) == ["qorvel-test"],
          os.listdir(os.path.dirname(INSTALLED)))
    before = time.time() * 1000
    check("%s: Close hides the dialog" % what, p.click("update-error-close") and p.wait("return !document.querySelector('[data-testid=update-modal]');"))
    until = p.sync("return localStorage.getItem(arguments[0]);", SNOOZE_KEY)
    check("and snoozes for a day", until is not None and before + SNOOZE_MS - 60000 <= float(until) <= time.time() * 1000 + SNOOZE_MS, until)

# 3. "Later" holds across a restart of the (untouched) program; an expired snooze checks again.
offer("/updater/qorvel-" + NEW, PACKAGE + ".minisig")
p.sync("localStorage.removeItem(arguments[0]); return true;", SNOOZE_KEY)
p.reload()
check("the dialog offers the update again", p.wait("return !!document.querySelector('[data-testid=update-modal][data-phase=available]');"))
check("Later hides it", p.click("update-later") and p.wait("return !document.querySelector('[data-testid=update-modal]');"))
snoozed = p.sync("return localStorage.getItem(arguments[0]);", SNOOZE_KEY)
p.session.close()
check("the program has ended", eventually(lambda: not programs(), 60), programs())
loopback.control("clear")
p = start_program()
check("the untouched program starts again", p.main is not None)
kept = p.sync("return localStorage.getItem(arguments[0]);", SNOOZE_KEY)
check("the snooze is kept across the restart", kept == snoozed and snoozed is not None, (snoozed, kept))
# The page's own check, had it made one, was sent before this one of ours.
got = p.shell("shell:updater.check")
check("a snoozed start makes no check and shows nothing",
      got[0] == "ok" and got[1] and got[1]["version"] == NEW and len(feed_requests()) == 1 and p.phase() == "idle",
      (got, len(feed_requests()), p.phase()))
p.sync("localStorage.setItem(arguments[0], String(Date.now() - 1)); return true;", SNOOZE_KEY)
p.reload()
check("an ended snooze checks again", p.wait("return !!document.querySelector('[data-testid=update-modal][data-phase=available]');"))

# 4. Update now: the progress, the installation, the restart as the new version.
# The package comes in two halves with a pause between them, so the half-way state is seen.
loopback.control("answer", {"path": "/updater/qorvel-" + NEW, "file": PACKAGE, "delay_mid_body_ms": 3000})
p.sync("window.__road = []; var origin = arguments[0]; var seen = function () {"
       " var m = document.querySelector('[data-testid=update-modal]'); var t = document.querySelector('[data-testid=update-progress-text]');"
       " var f = document.querySelector('[data-testid=update-progress-fill]');"
       " var now = [m ? m.dataset.phase : 'idle', t ? t.textContent : null, f ? f.style.width : null,"
       "   (document.querySelector('[data-testid=update-title]') || {}).textContent || null];"
       " var last = window.__road[window.__road.length - 1];"
       " if (!last || last.join('|') !== now.join('|')) {"
       "   window.__road.push(now);"
       # Each entry also goes to the loopback, which keeps it past the end of this page.
       "   fetch(origin + '/update-road/seen?' + encodeURIComponent(JSON.stringify([window.__road.length - 1, now])),"
       "         {mode: 'no-cors', keepalive: true}).catch(function () {}); } };"
       " new MutationObserver(seen).observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});"
       " return true;", ORIGIN)
old_pids = programs()
check("Update now", p.click("update-now"))
half = p.wait("return window.__road.some(function (r) { return r[0] === 'downloading' && r[1] === '50%'; });", 120)
check("the download shows its progress half-way", half, p.sync("return window.__road;"))
if half:
    shot(p, "update-downloading")
road = []


def follow():
    global road
    try:
        value = p.sync("return window.__road;")
    except OSError:
        return True
    if not isinstance(value, list):
        return True  # the page is gone
    road = value
    return False


eventually(follow, 180, every=0.05)
# What the page told the loopback, in the page's order: also what it drew after the last look.
told = {}
for r in loopback.requests("/update-road/seen"):
    index, entry = json.loads(urllib.parse.unquote(r["target"].split("?", 1)[1]))
    told[index] = entry
road = [told.get(i, entry) for i, entry in enumerate(road)] + [told[i] for i in sorted(told) if i >= len(road)]
phases = [r[0] for r in road]
print("the page told the loopback %d of %d entries: %s" % (len(told), len(road), road), flush=True)
check("then it installs and is done", "installing" in phases and "done" in phases
      and phases.index("downloading") < phases.index("installing") < phases.index("done"), road)
done = [r for r in road if r[0] == "done"]
check("with the restart text", done and done[0][3] == "업데이트 완료 — 재시작 중", done)
percent = [int(r[1][:-1]) for r in road if r[0] in ("downloading", "installing") and r[1] and r[1].endswith("%")]
check("and the percentage only grew, up to 100 when installing", percent == sorted(percent) and percent and percent[-1] == 100
      and [r[1] for r in road if r[0] == "installing"][-1:] == ["100%"], road)

new_pid = eventually(lambda: [q for q in programs() if q not in old_pids], 180)
check("the program restarted itself", bool(new_pid), programs())
check("and the old one has ended", eventually(lambda: not [q for q in old_pids if webdriver._alive(q)], 60))
p.session.close()
check("the installed file is the new version's", digest(INSTALLED) == digest(PACKAGE) and os.stat(INSTALLED).st_mode & 0o7777 == 0o755)
check("installed in place, nothing left beside it", sorted(os.listdir(os.path.dirname(INSTALLED))) == ["qorvel-test"],
      os.listdir(os.path.dirname(INSTALLED)))
if new_pid:
    pid = new_pid[0]
    atexit.register(lambda: webdriver._end(pid, grace=0))  # not left behind by a failure below
    environment = dict(v.split("=", 1) for v in read("/proc/%d/environ" % pid).split("\0") if "=" in v)
    check("the restarted program checks the feed as version %s" % NEW, eventually(
        lambda: any(loopback.header(r, "User-Agent") == "Qorvel/" + NEW for r in feed_requests()), 120),
        [loopback.header(r, "User-Agent") for r in feed_requests()])
    session = webdriver.attach(environment["WEBKIT_INSPECTOR_SERVER"], pid, seconds=120)
    q = Program(session)
    check("its main page comes back", q.main is not None)
    windows = session.pages(ready=READY, labels=("main", "overlay"))
    check("with both its windows", sorted(windows) == ["main", "overlay"], windows)
    q.session.switch(q.main)
    check("it reports version %s" % NEW, q.shell("shell:app.version") == ["ok", NEW], q.shell("shell:app.version"))
    check("and offers nothing, being the feed's version", q.phase() == "idle")
    shot(q, "update-restarted-windows")
    check("the settings dialog names the new version", q.click("settings-button") and q.wait(
        "var r = document.querySelector('[data-testid=info-row]'); return r && r.children[1].textContent === 'v' + arguments[0];"
        .replace("arguments[0]", json.dumps(NEW))))
    shot(q, "update-restarted-settings")
    q.session.close()
    check("the restarted program ends", eventually(lambda: not programs(), 60), programs())
sys.exit(1 if failures else 0)
PY
status=$?
# The driver's and the programs' output, for a failure's reader.
((status == 0)) || { echo "--- driver.log (end)"; tail -n 60 "$WORK/driver.log" 2>/dev/null; }
((FAILURES == 0 && status == 0))
