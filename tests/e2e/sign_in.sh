#!/usr/bin/env bash
# Sign-in in the real test program against the loopback cloud: the gate opens the sign-in dialog,
# the Google button hands the client-built PKCE address to the desktop's browser (a recording
# handler), a second start with the callback address hands the code to both windows, exactly one
# exchange wins, the next proxy request carries the user's token, a stray code fails without a
# session, sign-out returns to the anonymous key, and the contact form reaches the contact
# function. Leaves screenshots in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
start_display
install_recording_browser
start_loopback

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import json, os, subprocess, sys, urllib.parse
import webdriver
from webdriver import eventually
from checks import check
import checks
import loopback

origin = os.environ["QORVEL_TEST_LOOPBACK"]
session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run, wait_for, shot, click = session.sync, session.run, session.wait_for, session.shot, session.click_testid
handles = session.pages(ready=webdriver.STORE_READY)


def to(label):
    session.switch(handles[label])


check("both pages are up", sorted(handles) == ["main", "overlay"], handles)

# Every console line of both pages, kept in the page for the checks below.
RECORD = """if (!window.__lines) {
  window.__lines = [];
  ['log', 'warn', 'error'].forEach(function (kind) {
    var original = console[kind];
    console[kind] = function () {
      window.__lines.push(kind + ' ' + Array.prototype.map.call(arguments, function (a) {
        try { return typeof a === 'string' ? a : JSON.stringify(a); } catch (e) { return String(a); } }).join(' '));
      return original.apply(console, arguments);
    };
  });
}
return true;"""
for label in ("main", "overlay"):
    to(label)
    sync(RECORD)
to("main")
def session_token(label):
    to(label)
    return sync("var st = window.__qorvelStore.getState().auth; return st.session ? st.session.access_token : null;")

check("no one is signed in at start", wait_for("return window.__qorvelStore.getState().auth.loading === false")
      and session_token("main") is None)
check("the title bar offers the sign-in", sync("var b = document.querySelector('[data-testid=sign-in-button]'); return b && b.textContent;") == "로그인")

# 1. The gate.
gate = sync("return window.__qorvelStore.getState().ensureSignedIn();")
check("the gate answers false without a session", gate is False, gate)
check("and opens the sign-in dialog", wait_for("return !!document.querySelector('[data-testid=login-screen]')"))
box = sync("var b = document.querySelector('[data-testid=login-box]'); return b ? b.textContent : '';") or ""
check("with its prompt and the Google button", "시작하려면 로그인이 필요합니다." in box and "Google로 계속하기" in box, box)
shot("sign-in-dialog")

# 2. The Google button opens the client-built address in the desktop's browser.
check("the Google button is pressed", click("login-google"))
def opened():
    try:
        return open(os.environ["OPENED"]).read().split()
    except FileNotFoundError:
        return []
eventually(opened, 60)
urls = opened()
check("the browser was handed one address", len(urls) == 1, urls)
address = urls[0] if urls else ""
parsed = urllib.parse.urlparse(address)
query = urllib.parse.parse_qs(parsed.query)
check("it is the Google sign-in of the cloud service with PKCE (S256, so crypto.subtle works)",
      address.startswith(origin + "/auth/v1/authorize?") and query.get("provider") == ["google"]
      and query.get("code_challenge_method") == ["s256"] and len(query.get("code_challenge", [""])[0]) == 43, address)
check("the redirect target is the website's success page", query.get("redirect_to") == [origin + "/site/auth/success"], query)
check("the button reads busy meanwhile", "브라우저에서 로그인 진행 중" in (sync("return document.querySelector('[data-testid=login-google]').textContent;") or ""))
shot("sign-in-busy")

# The browser's part: the service answers with the success page and the code.
status, location = loopback.visit(address)
code = urllib.parse.parse_qs(urllib.parse.urlparse(location or "").query).get("code", [""])[0]
check("the loopback hands a code back to the success page", status == 302 and code.startswith("code-"), (status, location))

# 3. A second start with the callback: the code reaches both windows, one exchange wins.
second = subprocess.run([os.environ["QORVEL_TEST"], "qorvel://auth/callback?code=" + code], timeout=60,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
check("the second start hands off and ends with 0", second.returncode == 0, second.stderr[-400:])
to("main")
check("a session arrives in the main window", wait_for("return !!window.__qorvelStore.getState().auth.session"))
check("and the sign-in dialog closes", wait_for("return !document.querySelector('[data-testid=login-screen]')"))
token = session_token("main")
to("overlay")
check("the overlay window holds the same session", wait_for(
    "var st = window.__qorvelStore.getState().auth; return st.session && st.session.access_token;") == token)
exchanges = [r for r in loopback.requests("/auth/v1/token") if r["method"] == "POST" and "grant_type=pkce" in r["target"]]
check("the code went to the token endpoint with its verifier", len(exchanges) >= 1
      and json.loads(exchanges[0]["body"]).get("auth_code") == code and json.loads(exchanges[0]["body"]).get("code_verifier"), exchanges)
check("exactly one session exists at the service", loopback.control("sessions")["access_tokens"] == [token])
lines = {}
for label in ("main", "overlay"):
    to(label)
    wait_for("return window.__lines.some(function (l) { return /session created|exchangeCodeForSession/.test(l); })")
    lines[label] = sync("return window.__lines;")
lost = {label: [l for l in lines[label] if "exchangeCodeForSession 실패: " in l] for label in lines}
check("the window that lost shows exactly one exchange failure", sorted(len(v) for v in lost.values()) == [0, 1], lost)
check("the winner notes the session", any("[Auth] session created: reader@example.com" in l for v in lines.values() for l in v), lines)
secret = [l for v in lines.values() for l in v if code in l or token in l]
check("neither console shows the code or the token", secret == [], secret)
to("main")
check("the account button shows the user", wait_for("var n = document.querySelector('[data-testid=account-name]'); return n && n.textContent;") == "Test Reader")
check("with the initial badge (no avatar)", sync("var b = document.querySelector('[data-testid=account-initial]'); return b && b.textContent;") == "T")
shot("signed-in")

# 4. The next proxy request carries the user's token.
PROXY = """var done = arguments[arguments.length - 1];
window.__QORVEL__.invoke('translate_text', {sourceText: '안녕', targetLang: 'EN'}).then(function () { done('ok'); }, function (e) { done(String(e)); });"""
loopback.control("clear")
loopback.control("answer", {"operation": "text_translate", "body": {"translated": "hi", "truncated": False}, "once": False})
run(PROXY)
proxied = loopback.requests("/functions/v1/quick-action")
check("the next proxy request carries the user's token", len(proxied) == 1 and loopback.header(proxied[0], "Authorization") == "Bearer " + token,
      [loopback.header(r, "Authorization") for r in proxied])

# 5. A stray code (no sign-in pending, no verifier): the Part's error, no session change.
sync("window.__qorvelStore.getState().setShowLoginModal(true); return true;")
stray = subprocess.run([os.environ["QORVEL_TEST"], "qorvel://auth/callback?code=not-issued-here"], timeout=60,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
error = wait_for("var e = document.querySelector('[data-testid=login-error]'); return e && e.textContent;")
check("a stray code ends with the exchange error in the dialog", isinstance(error, str) and error.startswith("exchangeCodeForSession 실패: "), error)
check("and the session is the one from before", session_token("main") == token)
shot("sign-in-stray-code")
sync("window.__qorvelStore.getState().setShowLoginModal(false); return true;")

# 6. Contact form, with the signed-in user's name and e-mail filled in.
sync("window.__qorvelStore.getState().setShowContact(true); return true;")
check("the contact form opens with the user's name and e-mail", wait_for(
    "var n = document.querySelector('[data-testid=contact-name]'); return n && n.value && [n.value, document.querySelector('[data-testid=contact-email]').value];")
      == ["Test Reader", "reader@example.com"])
session.type("[data-testid=contact-message]", "안녕하세요, 문의드립니다.")
shot("contact-form")
loopback.control("clear")
click("contact-send")
check("the form shows it was sent", wait_for("return !!document.querySelector('[data-testid=contact-sent]')"))
shot("contact-sent")
posted = [r for r in loopback.requests("/functions/v1/contact") if r["method"] == "POST"]
check("one message reached the contact function", len(posted) == 1, posted)
if posted:
    body = posted[0]["body"]
    keys = list(json.loads(body).keys())
    anon = sync("return window.__QORVEL__.settings.anon_key;")
    check("with the keys in order", keys == ["name", "email", "message", "source", "honeypot", "started_at"], keys)
    values = json.loads(body)
    check("and the form's values", values["name"] == "Test Reader" and values["email"] == "reader@example.com"
          and values["message"] == "안녕하세요, 문의드립니다." and values["source"] == "app" and values["honeypot"] == ""
          and isinstance(values["started_at"], int) and values["started_at"] > 1.7e12, values)
    check("with the anonymous key as bearer and apikey", loopback.header(posted[0], "Authorization") == "Bearer " + anon
          and loopback.header(posted[0], "apikey") == anon and loopback.header(posted[0], "Content-Type") == "application/json")
click("contact-done")
wait_for("return !document.querySelector('[data-testid=contact-modal]')")

# 7. Sign-out: the drop-down, then back to the anonymous key.
check("the account button opens the drop-down", click("account-button") and wait_for("return !!document.querySelector('[data-testid=account-menu]')"))
shot("account-menu")
click("sign-out")
check("sign-out ends the session", wait_for("return window.__qorvelStore.getState().auth.session === null"))
check("the drop-down closed and the sign-in button is back", wait_for("return !document.querySelector('[data-testid=account-menu]') && !!document.querySelector('[data-testid=sign-in-button]')"))
check("the overlay window signed out too", (to("overlay"), wait_for("return window.__qorvelStore.getState().auth.session === null"))[1])
to("main")
loopback.control("clear")
run(PROXY)
proxied = loopback.requests("/functions/v1/quick-action")
anon = sync("return window.__QORVEL__.settings.anon_key;")
check("the next proxy request carries the anonymous key again", len(proxied) == 1 and loopback.header(proxied[0], "Authorization") == "Bearer " + anon,
      [loopback.header(r, "Authorization") for r in proxied])

# 8. The dialog, the sign-in button and the drop area in the other two languages.
for lang, prompt, google, sign_in, drop in [
        ("EN", "Sign in to start.", "Continue with Google", "Sign in", "Choose file / drag & drop"),
        ("JP", "開始するにはログインが必要です。", "Google で続行", "ログイン", "ファイル選択 / ドラッグ&ドロップ")]:
    sync("var st = window.__qorvelStore.getState(); st.setUiLang(arguments[0]); st.ensureSignedIn(); return true;", lang)
    texts = wait_for("var b = document.querySelector('[data-testid=login-box]'); var s = document.querySelector('[data-testid=sign-in-button]');"
                     " var d = document.querySelector('[data-testid=file-drop-name]'); return b && s && d && [b.textContent, s.textContent, d.textContent];")
    check("the sign-in texts in " + lang, isinstance(texts, list) and prompt in texts[0] and google in texts[0]
          and texts[1] == sign_in and texts[2] == drop, texts)
    shot("sign-in-dialog-" + lang)
    sync("window.__qorvelStore.getState().setShowLoginModal(false); return true;")
sync("window.__qorvelStore.getState().setUiLang('KO'); return true;")

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
