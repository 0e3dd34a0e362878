#!/usr/bin/env bash
# The front end's title bar against the real program under Xvfb + openbox: the frame is drawn,
# maximise / restore and the drag region's double press change the window, the splitter's drags
# set the work panel's width, close ends the program with status 0. Needs the build with the
# embedded front end (QORVEL_WEB=ON).
source "$(dirname "$0")/shell_lib.bash"
set -o pipefail
require_front_end
start_display

give_up() { fail "$*"; exit 1; }

"$QORVEL" >"$WORK/out.log" 2>"$WORK/err.log" &
APP=$!
PIDS+=($APP)

window="$(window_by_title "Qorvel — 만화 번역 뷰어" 120)" || give_up "the main window did not appear"

geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1; }
maximized() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
click_at() { xdotool mousemove "$1" "$2" click "${3:-1}"; }
maximise_button() { geometry; echo "$((X + WIDTH - 57)) $((Y + 13))"; }

# The viewer's background (#0F1216) in the middle of the viewer means the page has drawn.
geometry
wait_until 120 eval '[[ "$(pixel $((X + 200)) $((Y + 400)))" == "#0F1216" ]]' ||
  give_up "the frame was not drawn (saw $(pixel $((X + 200)) $((Y + 400))))"

# The page has taken the window's present width once the close button, at the right end, answers
# the pointer with its red hover background.
close_hovered() {
  local colour
  colour="$(pixel $((X + WIDTH - 5)) $((Y + 5)))"
  ((16#${colour:1:2} > 0x80 && 16#${colour:3:2} < 0x40))
}
laid_out() {
  geometry
  xdotool mousemove $((X + WIDTH - 5)) $((Y + 5))
  wait_until 60 close_hovered
}

maximized && give_up "the window starts maximised"
click_at $(maximise_button)
wait_until 60 maximized || give_up "the maximise button did not maximise"
laid_out || give_up "the maximised page did not take the window's width"
click_at $(maximise_button)
wait_until 60 eval '! maximized' || give_up "the restore button did not restore"

# A double press on the drag region; the second one 40 pixels to the side, so that it is a press
# sequence of its own however soon it follows the first.
geometry
xdotool mousemove $((X + 400)) $((Y + 13)) click --repeat 2 --delay 80 1
wait_until 60 maximized || give_up "a double press on the title bar did not maximise"
geometry
xdotool mousemove $((X + 440)) $((Y + 13)) click --repeat 2 --delay 80 1
wait_until 60 eval '! maximized' || give_up "a second double press on the title bar did not restore"

laid_out || give_up "the restored page did not take the window's width"

# The splitter: the 400 px work panel has the 12 px splitter on its left. A drag 100 px to the
# left widens the panel over what was the viewer; a drag ended by a release outside the window
# leaves the width where the last move inside the range put it, and plain moves afterwards change
# nothing.
viewer_at() { [[ "$(pixel "$1" $((Y + 400)))" == "#0F1216" ]]; }
geometry
splitter_x=$((X + WIDTH - 406))
viewer_at $((X + WIDTH - 470)) || give_up "the viewer does not reach 470 px from the right"
xdotool mousemove "$splitter_x" $((Y + 400)) mousedown 1
for step in 20 40 60 80 100; do xdotool mousemove $((splitter_x - step)) $((Y + 400)); done
xdotool mouseup 1
wait_until 60 eval '! viewer_at $((X + WIDTH - 470))' || give_up "a splitter drag did not widen the panel"
viewer_at $((X + WIDTH - 560)) || give_up "the drag widened the panel past the pointer"
# The panel is now 506 px wide, its splitter 518..506 px from the right. The engine keeps only the
# newest of the moves it has not yet handed to the page, so the release outside the window waits
# until the narrowing has been drawn.
xdotool mousemove $((X + WIDTH - 512)) $((Y + 400)) mousedown 1
for step in 80 60 40; do xdotool mousemove $((splitter_x - step)) $((Y + 400)); done
wait_until 60 viewer_at $((X + WIDTH - 470)) || give_up "the second drag did not narrow the panel"
xdotool mousemove $((X + WIDTH + 30)) $((Y + 400)) mouseup 1
xdotool mousemove $((splitter_x - 90)) $((Y + 400))
xdotool mousemove $((splitter_x - 95)) $((Y + 420))
laid_out || give_up "the page stopped answering the pointer after the drags"
viewer_at $((X + WIDTH - 470)) || give_up "a move after the release outside the window still set the width"

click_at $((X + WIDTH - 19)) $((Y + 13))
wait_for_exit "$APP" 60
check "the close button ends the program with status 0 (got $EXIT_STATUS)" test "$EXIT_STATUS" = 0
((FAILURES == 0)) || exit 1
echo "all checks passed"
