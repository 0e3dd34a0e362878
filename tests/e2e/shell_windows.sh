#!/usr/bin/env bash
# The real program under Xvfb + openbox: its two windows, the hand-off of a later start and the
# end of the process when "main" is closed from the window manager.
source "$(dirname "$0")/shell_lib.bash"
start_display

"$QORVEL" >"$WORK/stdout" 2>"$WORK/stderr" &
APP=$!
PIDS+=($APP)

MAIN_TITLE="Qorvel — 만화 번역 뷰어"
OVERLAY_TITLE="Qorvel Docking Overlay"
main_id="$(window_by_title "$MAIN_TITLE")" || { fail "main window appears"; exit 1; }
overlay_id="$(window_by_title "$OVERLAY_TITLE")" || { fail "overlay window exists"; exit 1; }

geometry() { xwininfo -id "$1" | awk -F: '/Width|Height|Map State/ { gsub(/ /, "", $2); printf "%s ", $2 }'; }
check "main is 1280x800 and mapped" test "$(geometry "$main_id")" = "1280 800 IsViewable "
check "overlay is 800x600 and not mapped" test "$(geometry "$overlay_id")" = "800 600 IsUnMapped "
check "overlay will stay above others and out of the taskbar once shown" bash -c \
  "xprop -id $overlay_id _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && xprop -id $overlay_id _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR"
check "main is in the taskbar and not above others" bash -c \
  "! xprop -id $main_id _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE\|_NET_WM_STATE_SKIP_TASKBAR'"
check "overlay lets the pointer through" test "$(input_rectangles "$overlay_id")" = 0
check "main has no frame" bash -c "xprop -id $main_id _MOTIF_WM_HINTS | grep -q '0x2, 0x0, 0x0'"
check "main has a 32-bit visual" bash -c "xwininfo -id $main_id | grep -q 'Depth: 32'"
check "main carries the 32x32 icon" bash -c "xprop -id $main_id _NET_WM_ICON | head -c 200 | grep -q 'Icon (32 x 32)'"
check "the URL scheme is registered" grep -q 'x-scheme-handler/qorvel=com.qorvel.app.desktop' "$XDG_CONFIG_HOME/mimeapps.list"

# A later start hands off and ends at once, with or without a link.
for args in "qorvel://auth/callback?code=x" "" "qorvel://a qorvel://b" "https://example.com/"; do
  # shellcheck disable=SC2086
  within 120 "$QORVEL" $args >"$WORK/second.out" 2>&1
  rc=$?
  check "a later start with [$args] ends with 0 (got $rc)" test "$rc" = 0
done
check "the later starts opened no window" test "$(xwininfo -root -tree | grep -c "\"$MAIN_TITLE\":")" = 1
check "the running instance is still there" kill -0 "$APP"

# Minimized "main" comes back to the front on a hand-off.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
xdotool windowminimize "$main_id"
wait_until 60 eval '! viewable "$main_id"' || fail "main is minimized"
within 120 "$QORVEL" >/dev/null 2>&1
check "a hand-off brings a minimized main back" wait_until 60 viewable "$main_id"

import -window root "$WORK/screen.png" 2>/dev/null && [[ -n "${QORVEL_E2E_SHOTS:-}" ]] && cp "$WORK/screen.png" "$QORVEL_E2E_SHOTS/shell_windows.png"

check "nothing but diagnostics on standard output" test ! -s "$WORK/stdout"

# Closing "main" from the window manager ends the whole program with 0.
wmctrl -i -c "$main_id"
wait_for_exit "$APP" 60
check "closing main ends the process with 0 (got $EXIT_STATUS)" test "$EXIT_STATUS" = 0

# A start whose URL-scheme registration fails says so on standard error and opens its windows.
mkdir -p "$WORK/run2" && chmod 700 "$WORK/run2"
touch "$WORK/not-a-folder"
XDG_RUNTIME_DIR="$WORK/run2" XDG_DATA_HOME="$WORK/not-a-folder" "$QORVEL" >"$WORK/stdout2" 2>"$WORK/stderr2" &
APP2=$!
PIDS+=($APP2)
main2="$(window_by_title "$MAIN_TITLE")"
check "main opens although the registration failed" test -n "$main2"
# The window may be mapped a moment before the setup step has run.
wait_until 60 grep -q '^\[DeepLink\]' "$WORK/stderr2"
check "the failure is one [DeepLink] line on standard error" \
  test "$(grep -c '^\[DeepLink\] register_all failed: ' "$WORK/stderr2")" = 1
check "and nothing on standard output" test ! -s "$WORK/stdout2"
[[ -n "$main2" ]] && wmctrl -i -c "$main2"
wait_for_exit "$APP2" 60
check "that instance ends with 0 too (got $EXIT_STATUS)" test "$EXIT_STATUS" = 0

# Without a display the application cannot be built: status 101.
mkdir -p "$WORK/run3" && chmod 700 "$WORK/run3"
env -u DISPLAY XDG_RUNTIME_DIR="$WORK/run3" timeout 20 "$QORVEL" >/dev/null 2>"$WORK/stderr3"
rc=$?
check "a start without a display ends with 101 (got $rc)" test "$rc" = 101

# A later start while the first is still starting (it listens, but has no window yet) hands off
# too: one instance, one "main".
mkdir -p "$WORK/run4" && chmod 700 "$WORK/run4"
# (With GLib's debug messages on: the program's own go to standard error.)
XDG_RUNTIME_DIR="$WORK/run4" G_MESSAGES_DEBUG=all "$QORVEL" >"$WORK/stdout4" 2>"$WORK/stderr4" &
APP4=$!
PIDS+=($APP4)
wait_until 60 eval '[[ -n "$(find "$WORK/run4" -type s 2>/dev/null)" ]]'
XDG_RUNTIME_DIR="$WORK/run4" timeout 20 "$QORVEL" >/dev/null 2>&1
rc=$?
check "a start during start-up ends with 0 (got $rc)" test "$rc" = 0
main4="$(window_by_title "$MAIN_TITLE")"
[[ -n "$main4" ]] && wait_until 60 viewable "$main4"
check "and only one main window exists" test "$(xwininfo -root -tree | grep -c "\"$MAIN_TITLE\":")" = 1
check "GLib's debug messages of the program stay off standard output" bash -c \
  "grep -q '^(qorvel:$APP4): .*DEBUG' '$WORK/stderr4' && ! grep -q '^(qorvel:$APP4)' '$WORK/stdout4'"
[[ -n "$main4" ]] && wmctrl -i -c "$main4"
wait_for_exit "$APP4" 60
check "that instance ends with 0 when main closes (got $EXIT_STATUS)" test "$EXIT_STATUS" = 0

[[ $FAILURES -eq 0 ]] || { echo "$FAILURES check(s) failed"; cat "$WORK/stderr" >&2; exit 1; }
echo "all checks passed"
