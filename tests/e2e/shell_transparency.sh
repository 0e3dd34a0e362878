#!/usr/bin/env bash
# On a compositing desktop the windows are see-through where the page draws nothing.
source "$(dirname "$0")/shell_lib.bash"
start_display
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
PIDS+=($!)

# The built-in page leaves most of the window empty. The real front end draws over all of it
# outside live mode, so there the page's drawing is taken away and put back through the driver:
# on the main page, and only once that page has painted a frame without it.
if embeds_front_end; then
  export QORVEL WORK
  python3 - <<'PY' &
import os
import webdriver

session = webdriver.start()
# The session starts on "main" (the program hands the driver that page). It stays there: a
# session taken to the hidden overlay's page and back left main's view unpainted on screen.
label = webdriver.eventually(lambda: session.sync(
    "return document.readyState === 'complete' && !!window.__QORVEL__ && window.__QORVEL__.label"), 120, every=0.1)
if label != "main":
    raise SystemExit("the session's page is %r, not a ready main page" % (label,))
painted = session.run("""var done = arguments[arguments.length - 1];
document.getElementById('root').style.display = 'none';
var box = document.createElement('div');
box.style.cssText = 'position:fixed;left:440px;top:200px;width:400px;height:400px;background:#c82828';
document.body.appendChild(box);
// The second animation frame after the change starts only once the first has been painted.
requestAnimationFrame(function () { requestAnimationFrame(function () {
  done(getComputedStyle(document.getElementById('root')).display); }); });""")
if painted != "none":
    raise SystemExit("the page did not take its drawing away: %r" % (painted,))
open(os.path.join(os.environ["WORK"], "page-ready"), "w").close()
webdriver.eventually(lambda: os.path.exists(os.path.join(os.environ["WORK"], "looked")), 1200, every=0.1)
session.close()
PY
  SESSION=$!
  PIDS+=($SESSION)
  for _ in $(seq 6000); do [[ -e "$WORK/page-ready" ]] || ! kill -0 $SESSION 2>/dev/null && break; sleep 0.1; done
  [[ -e "$WORK/page-ready" ]] || { fail "the driver's session is ready with the page's drawing taken away"; exit 1; }
else
  "$QORVEL" >/dev/null 2>"$WORK/stderr" &
  PIDS+=($!)
fi

main_id="$(window_by_title "Qorvel — 만화 번역 뷰어" 120)" || { fail "main window appears"; exit 1; }
eval "$(xwininfo -id "$main_id" | awk -F: '/Absolute upper-left X/ {gsub(/ /,"",$2); print "X="$2}
                                          /Absolute upper-left Y/ {gsub(/ /,"",$2); print "Y="$2}')"
pixel() { convert "$WORK/screen.png" -format "%[pixel:p{$1,$2}]" info:; }
# The page's frame reaches the screen through the compositor, which may lag on a loaded machine:
# look until the corner shows the desktop and the box is drawn (or give up after two minutes).
for _ in $(seq 240); do
  import -window root "$WORK/screen.png"
  desktop="$(pixel $((X > 40 ? X - 20 : X + 1300)) $((Y + 20)))"
  corner="$(pixel $((X + 20)) $((Y + 20)))"
  centre="$(pixel $((X + 640)) $((Y + 400)))"
  [[ "$corner" == "$desktop" && "$centre" != "$desktop" ]] && { ! embeds_front_end || [[ "$centre" == "srgb(200,40,40)" ]]; } && break
  sleep 0.5
done
check "the page's empty corner shows the desktop ($corner vs $desktop)" test "$corner" = "$desktop"
check "the page's own box is drawn ($centre)" test "$centre" != "$desktop"
if embeds_front_end; then check "it is the box put there ($centre)" test "$centre" = "srgb(200,40,40)"; fi
[[ $FAILURES -eq 0 ]] || cp "$WORK/screen.png" "${QORVEL_E2E_SHOTS:-/tmp}/shell_transparency-failed.png" 2>/dev/null
if [[ -n "${SESSION:-}" ]]; then touch "$WORK/looked"; wait "$SESSION"; fi

[[ $FAILURES -eq 0 ]] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "all checks passed"
