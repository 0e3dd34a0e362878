#!/usr/bin/env bash
# On a compositing desktop the windows are see-through where the page draws nothing.
source "$(dirname "$0")/shell_lib.bash"
start_display
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
PIDS+=($!)

# The built-in page leaves most of the window empty. The real front end draws over all of it
# outside live mode, so there the page's drawing is taken away and put back through the driver.
if embeds_front_end; then
  PORT="$(free_port)"
  WebKitWebDriver --port="$PORT" >"$WORK/driver.log" 2>&1 &
  PIDS+=($!)
  wait_for_port "$PORT"
  export PORT QORVEL WORK
  python3 - <<'PY' &
import json, os, time, urllib.request
from webdriver import call



sid = call("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
    "binary": os.environ["QORVEL"], "args": ["--automation"]}}}})["sessionId"]
s = "/session/" + sid
# The session starts on either page: switch to "main". The probe element shows that the page
# still draws.
def on_main():
    return call("POST", s + "/execute/sync", {"script": "return document.readyState === 'complete' && window.__QORVEL__.label", "args": []}) == "main"
for _ in range(100):
    found = False
    for handle in call("GET", s + "/window/handles"):
        call("POST", s + "/window", {"handle": handle})
        if on_main():
            found = True
            break
    if found:
        break
    time.sleep(0.1)
call("POST", s + "/execute/sync", {"script": """document.getElementById('root').style.display = 'none';
var box = document.createElement('div');
box.style.cssText = 'position:fixed;left:440px;top:200px;width:400px;height:400px;background:#0a0d12';
document.body.appendChild(box);""", "args": []})
open(os.path.join(os.environ["WORK"], "page-ready"), "w").close()
for _ in range(1200):
    if os.path.exists(os.path.join(os.environ["WORK"], "looked")):
        break
    time.sleep(0.1)
call("DELETE", s)
PY
  SESSION=$!
  PIDS+=($SESSION)
  for _ in $(seq 300); do [[ -e "$WORK/page-ready" ]] && break; sleep 0.1; done
  [[ -e "$WORK/page-ready" ]] || { fail "the driver's session is ready"; exit 1; }
else
  "$QORVEL" >/dev/null 2>"$WORK/stderr" &
  PIDS+=($!)
fi

main_id="$(window_by_title "Qorvel — 만화 번역 뷰어")" || { fail "main window appears"; exit 1; }
sleep 2  # the first frame of the page

eval "$(xwininfo -id "$main_id" | awk -F: '/Absolute upper-left X/ {gsub(/ /,"",$2); print "X="$2}
                                          /Absolute upper-left Y/ {gsub(/ /,"",$2); print "Y="$2}')"
pixel() { convert "$WORK/screen.png" -format "%[pixel:p{$1,$2}]" info:; }
# Under load the compositor and the page's next frame may take a while: look again until the
# corner settles (or give up after about ten seconds).
for _ in $(seq 20); do
  import -window root "$WORK/screen.png"
  desktop="$(pixel $((X > 40 ? X - 20 : X + 1300)) $((Y + 20)))"
  corner="$(pixel $((X + 20)) $((Y + 20)))"
  [[ "$corner" == "$desktop" ]] && break
  sleep 0.5
done
centre="$(pixel $((X + 640)) $((Y + 400)))"
check "the page's empty corner shows the desktop ($corner vs $desktop)" test "$corner" = "$desktop"
check "the page's own box is drawn ($centre)" test "$centre" != "$desktop"
if [[ -n "${SESSION:-}" ]]; then touch "$WORK/looked"; wait "$SESSION"; fi

[[ $FAILURES -eq 0 ]] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "all checks passed"
