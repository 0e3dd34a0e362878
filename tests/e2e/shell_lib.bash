# Shared by the shell's end-to-end scripts: a private X server with openbox, private XDG folders,
# and a cleanup that ends only what the script started.
set -u
BIN="${QORVEL_BINARY_DIR:?QORVEL_BINARY_DIR must name the build folder}"
QORVEL="$BIN/qorvel"
WORK="$(mktemp -d /tmp/qorvel-e2e.XXXXXX)"
# The scripts' Python parts share tests/e2e/webdriver.py.
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
PIDS=()
FAILURES=0

cleanup() {
  local pid
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do
    pid="${PIDS[$i]}"
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

# Xvfb picks a free display itself and tells us which.
start_display() {
  local fifo="$WORK/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>"$WORK/xvfb.log" &
  PIDS+=($!)
  wait_until 60 test -s "$fifo" || { echo "FAIL: Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$fifo")"
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  wait_until 60 eval 'wmctrl -m >/dev/null 2>&1' || { echo "FAIL: openbox did not start" >&2; exit 1; }
  export XDG_RUNTIME_DIR="$WORK/run" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
  export XDG_CACHE_HOME="$WORK/cache" HOME="$WORK/home"
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
  export WEBKIT_DISABLE_COMPOSITING_MODE=1
}

# The X window id of the top-level whose title is exactly $1, waiting up to $2 seconds.
window_by_title() {
  local title="$1" limit="${2:-120}" id
  for _ in $(seq $((limit * 10))); do
    id="$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\":" 'index($0, t) { print $1; exit }')"
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Runs "$@" until it succeeds (true) or $1 seconds pass (false); for conditions that settle.
wait_until() {
  local limit="$1" end; shift
  end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

# Runs "$@" and answers its status, or 124 after $1 seconds.
within() { local limit="$1"; shift; timeout "$limit" "$@"; }

# Waits for our child $1 to end within $2 seconds; sets EXIT_STATUS (its status, or "timeout").
wait_for_exit() {
  local pid="$1" limit="$2"
  EXIT_STATUS=timeout
  for _ in $(seq $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; EXIT_STATUS=$?; return 0; fi
    sleep 0.1
  done
}

# Waits (up to a minute) until something listens on 127.0.0.1:$1.
wait_for_port() { wait_until 60 eval "(: </dev/tcp/127.0.0.1/$1) 2>/dev/null"; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# The number of rectangles in a window's input shape (0: the pointer goes through it).
input_rectangles() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6"); xext = ctypes.CDLL("libXext.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
xext.XShapeGetRectangles.restype = ctypes.c_void_p
xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
display = x.XOpenDisplay(None)
count, ordering = ctypes.c_int(-1), ctypes.c_int()
SHAPE_INPUT = 2
xext.XShapeGetRectangles(display, int(sys.argv[1], 16), SHAPE_INPUT, ctypes.byref(count), ctypes.byref(ordering))
print(count.value)
PY
}

# True when the build embeds the real front end rather than the small built-in page.
embeds_front_end() { grep -q '^QORVEL_WEB:BOOL=ON' "$BIN/CMakeCache.txt" 2>/dev/null; }

# Ends a script that needs the real front end as skipped (77) when the build has only the small
# built-in page.
require_front_end() {
  embeds_front_end && return 0
  echo "skip: the program was built with its small built-in page (QORVEL_WEB=OFF)"
  exit 77
}

# The desktop's default handler of the schemes named (http and https when none is): it writes
# down each address it is given (never a real browser). Exports OPENED, the file it writes to.
# The desktop's download folder for this user, as xdg-user-dirs writes it; exported as DOWNLOADS.
use_download_dir() {
  export DOWNLOADS="$HOME/$1"
  mkdir -p "$XDG_CONFIG_HOME" "$DOWNLOADS"
  printf 'XDG_DOWNLOAD_DIR="$HOME/%s"\n' "$1" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

install_recording_browser() {
  local schemes=("$@") types="" defaults="" scheme
  ((${#schemes[@]})) || schemes=(http https)
  for scheme in "${schemes[@]}"; do
    types+="x-scheme-handler/$scheme;"
    defaults+="x-scheme-handler/$scheme=opened-probe.desktop;"$'\n'
  done
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  export OPENED="$WORK/opened"
  cat >"$XDG_DATA_HOME/applications/opened-probe.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Opened probe
Exec=sh -c 'echo "\$1" >>"$OPENED"' sh %u
MimeType=$types
NoDisplay=true
DESKTOP
  printf '[Default Applications]\n%s' "$defaults" >>"$XDG_CONFIG_HOME/mimeapps.list"
}
