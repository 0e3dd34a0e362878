"""The X desktop as the end-to-end tests of live mode and docking look at it: windows found by
title, their geometry and states, whether a window lets the pointer through, xdotool, and the
docking follower's ticks counted from the program's threads."""
import ctypes
import os
import re
import subprocess

from webdriver import eventually

_x11 = ctypes.CDLL("libX11.so.6")
_xext = ctypes.CDLL("libXext.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XFree.argtypes = [ctypes.c_void_p]
_xext.XShapeGetRectangles.restype = ctypes.c_void_p
_xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_display = None
_SHAPE_INPUT = 2


def sh(*args, timeout=60):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout).stdout


def click_through(win):
    """True when the window's input region is empty (the pointer goes through it)."""
    global _display
    if _display is None:
        _display = _x11.XOpenDisplay(None)
    count, order = ctypes.c_int(), ctypes.c_int()
    p = _xext.XShapeGetRectangles(_display, win, _SHAPE_INPUT, ctypes.byref(count), ctypes.byref(order))
    if p:
        _x11.XFree(p)
    return count.value == 0


def window_by_title(title, seconds=60):
    def find():
        for line in sh("xwininfo", "-root", "-tree").splitlines():
            if '"%s":' % title in line:
                return int(line.split()[0], 16)
        return None
    return eventually(find, seconds)


def geometry(win):
    """(x, y, width, height, viewable) of a window, in root coordinates."""
    info = sh("xwininfo", "-id", str(win))
    get = lambda k: int(re.search(k + r":\s+(-?\d+)", info).group(1))
    return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"),
            "IsViewable" in info)


def states(win):
    return sh("xprop", "-id", str(win), "_NET_WM_STATE")


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=30)


def follower_runs(pid, binary):
    """How often the docking follower's thread has been put to sleep: once each 20 ms tick, while it
    asks the X server for the pointer. It is the busiest thread named after the program other
    than the main thread."""
    name = os.path.basename(binary)[:15]
    most = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                if int(tid) == pid or f.read().strip() != name:
                    continue
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                most = max(most, int(re.search(r"voluntary_ctxt_switches:\s+(\d+)", f.read()).group(1)))
        except OSError:
            pass
    return most


def follower_ticks(pid, binary, n=5):
    """Waits until the follower has run at least n more times (each tick sleeps at least once, and
    no more than a few times)."""
    start = follower_runs(pid, binary)
    eventually(lambda: follower_runs(pid, binary) >= start + 4 * n, 120)
