"""A signed-in session of the test program, taken the user's way: the sign-in dialog's Google
button hands the address to the recording browser (install_recording_browser), the loopback cloud
answers it with a code, and a second start of the program hands the callback over."""
import os
import subprocess
import time
import urllib.parse

import loopback


def sign_in(sync, click):
    """Opens the sign-in dialog, signs in, and waits for the session; answers whether it came."""
    sync("window.__qorvelStore.getState().setShowLoginModal(true); return true;")
    deadline = time.time() + 60
    while time.time() < deadline and not sync("return !!document.querySelector('[data-testid=login-google]')"):
        time.sleep(0.1)
    click("login-google")
    opened = []
    while time.time() < deadline and not opened:
        if os.path.exists(os.environ["OPENED"]):
            opened = open(os.environ["OPENED"]).read().split()
        time.sleep(0.1)
    if not opened:
        return False
    _, location = loopback.visit(opened[-1])
    code = urllib.parse.parse_qs(urllib.parse.urlparse(location or "").query).get("code", [""])[0]
    subprocess.run([os.environ["QORVEL_TEST"], "qorvel://auth/callback?code=" + code], timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while time.time() < deadline:
        if sync("return !!window.__qorvelStore.getState().auth.session && !document.querySelector('[data-testid=login-screen]')"):
            return True
        time.sleep(0.1)
    return False
