#!/usr/bin/env bash
# On a compositing desktop the windows are see-through where the page draws nothing.
source "$(dirname "$0")/shell_lib.bash"
# The built-in page leaves most of the window empty; the real front end draws over all of it.
if embeds_front_end; then echo "skipped: the build embeds the real front end"; exit 77; fi
start_display
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
PIDS+=($!)

"$QORVEL" >/dev/null 2>"$WORK/stderr" &
APP=$!
PIDS+=($APP)
main_id="$(window_by_title "Qorvel — 만화 번역 뷰어")" || { fail "main window appears"; exit 1; }
sleep 2  # the first frame of the page

eval "$(xwininfo -id "$main_id" | awk -F: '/Absolute upper-left X/ {gsub(/ /,"",$2); print "X="$2}
                                          /Absolute upper-left Y/ {gsub(/ /,"",$2); print "Y="$2}')"
import -window root "$WORK/screen.png"
pixel() { convert "$WORK/screen.png" -format "%[pixel:p{$1,$2}]" info:; }
desktop="$(pixel $((X > 40 ? X - 20 : X + 1300)) $((Y + 20)))"
corner="$(pixel $((X + 20)) $((Y + 20)))"
centre="$(pixel $((X + 640)) $((Y + 400)))"
check "the page's empty corner shows the desktop ($corner vs $desktop)" test "$corner" = "$desktop"
check "the page's own box is drawn ($centre)" test "$centre" != "$desktop"

[[ $FAILURES -eq 0 ]] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "all checks passed"
