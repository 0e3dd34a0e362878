"""A signed-in session of the test program, taken the user's way: the sign-in dialog's Google
button hands the address to the recording browser (install_recording_browser), the loopback cloud
answers it with a code, and a second start of the program hands the callback over."""
import os
import subprocess
import urllib.parse

import loopback
from webdriver import eventually


def sign_in(sync, click):
    """Opens the sign-in dialog, signs in, and waits for the session; answers whether it came."""
    sync("window.__qorvelStore.getState().setShowLoginModal(true); return true;")
    if not eventually(lambda: sync("return !!document.querySelector('[data-testid=login-google]')"), 60, every=0.1):
        return False
    click("login-google")

    def opened():
        return os.path.exists(os.environ["OPENED"]) and open(os.environ["OPENED"]).read().split()

    addresses = eventually(opened, 60, every=0.1)
    if not addresses:
        return False
    _, location = loopback.visit(addresses[-1])
    code = urllib.parse.parse_qs(urllib.parse.urlparse(location or "").query).get("code", [""])[0]
    subprocess.run([os.environ["QORVEL_TEST"], "qorvel://auth/callback?code=" + code], timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return bool(eventually(lambda: sync("return !!window.__qorvelStore.getState().auth.session"
                                        " && !document.querySelector('[data-testid=login-screen]')"), 60, every=0.1))


def load_line():
    """The machine's load averages, printed beside every benchmark figure."""
    return "load " + " ".join(open("/proc/loadavg").read().split()[:3])


def translate_tab_session(script_minutes=15):
    """A session of the test program on its main page, signed in, on the translate tab, whose page
    scripts may run for `script_minutes` (a run with its cloud delays outlasts the driver's 30 s).
    Exits with a FAIL line when one of these does not come."""
    import sys
    import webdriver

    session = webdriver.start(os.environ["QORVEL_TEST"])
    webdriver.call("POST", session.path + "/timeouts", {"script": script_minutes * 60 * 1000})
    if not session.page("main", ready=webdriver.STORE_READY + " && window.__qorvelStore.getState().auth.loading === false"):
        print("FAIL: no main page"); sys.exit(1)
    if not sign_in(session.sync, session.click_testid):
        print("FAIL: no session"); sys.exit(1)
    session.click_testid("mode-tab-translate")
    return session
