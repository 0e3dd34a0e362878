#!/usr/bin/env bash
# The front end's title bar against the real program under Xvfb + openbox: the frame is drawn,
# maximise / restore and the drag region's double press change the window, close ends the program
# with status 0. Needs the build with the embedded front end (QORVEL_WEB=ON).
set -uo pipefail

bin_dir="${QORVEL_BINARY_DIR:?}"
program="$bin_dir/qorvel"
if ! grep -q '^QORVEL_WEB:BOOL=ON' "$bin_dir/CMakeCache.txt" 2>/dev/null; then
  echo "title_bar: skipped, this build does not embed the front end" >&2
  exit 0
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "title_bar: $*" >&2
  exit 1
}

# Polls a condition (a shell command) for up to $2 seconds of real time.
wait_for() {
  local condition="$1" end=$((SECONDS + $2))
  until eval "$condition"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for '[[ -s "$work/display" ]]' 60 || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 'wmctrl -m >/dev/null 2>&1' 60 || fail "openbox did not start"

mkdir -p "$work"/{home,data,config,cache,runtime} && chmod 700 "$work/runtime"
env HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  XDG_RUNTIME_DIR="$work/runtime" WEBKIT_DISABLE_COMPOSITING_MODE=1 "$program" >"$work/out.log" 2>"$work/err.log" &
app=$!
pids+=($app)

window=""
wait_for 'window=$(xdotool search --onlyvisible --name "만화 번역 뷰어" 2>/dev/null | head -n1); [[ -n "$window" ]]' 120 ||
  fail "the main window did not appear"

geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1; }
maximized() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }

# The viewer's background (#0F1216) in the middle of the viewer means the page has drawn.
geometry
wait_for '[[ "$(pixel $((X + 200)) $((Y + 400)))" == "#0F1216" ]]' 120 || fail "the frame was not drawn (saw $(pixel $((X + 200)) $((Y + 400))))"

click_at() { xdotool mousemove "$1" "$2" click "${3:-1}"; }
maximise_button() { geometry; echo "$((X + WIDTH - 57)) $((Y + 13))"; }

maximized && fail "the window starts maximised"
click_at $(maximise_button)
wait_for maximized 60 || fail "the maximise button did not maximise"
sleep 0.5
click_at $(maximise_button)
wait_for '! maximized' 60 || fail "the restore button did not restore"

geometry
xdotool mousemove $((X + 400)) $((Y + 13)) click --repeat 2 --delay 80 1
wait_for maximized 60 || fail "a double press on the title bar did not maximise"
sleep 0.5
geometry
xdotool mousemove $((X + 400)) $((Y + 13)) click --repeat 2 --delay 80 1
wait_for '! maximized' 60 || fail "a second double press on the title bar did not restore"

geometry
click_at $((X + WIDTH - 19)) $((Y + 13))
wait_for '! kill -0 $app 2>/dev/null' 60 || fail "the close button did not end the program"
wait "$app"
status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status after close"
echo "title_bar: ok"
