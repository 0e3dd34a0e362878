#!/usr/bin/env bash
# The settings dialog in the real test program: the gear opens it; the
# version row shows the program's version; the UI language switches at once from the dialog while
# the translation language stays; every keystroke of the capture folder is stored and survives
# in the page's storage; the contact form opens over it, labels its fields as the dialog's rows,
# refuses a message of 4 characters at the field with the engine's reason and sends one of 5,
# and its backdrop closes both. Leaves
# screenshots in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
start_display
start_loopback

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}"
python3 - <<'PY'
import json, os, sys
import webdriver
from checks import check
import checks
import loopback

session = webdriver.start(os.environ["QORVEL_TEST"])
sync, wait_for, shot, click = session.sync, session.wait_for, session.shot, session.click_testid


def text(testid):
    return sync("var e = document.querySelector('[data-testid=' + arguments[0] + ']'); return e ? e.textContent : null;", testid)


check("the main page is up", session.page() is not None)
sync("localStorage.removeItem('qorvel_capture_path'); window.__qorvelStore.getState().setCapturePath('');"
     " var st = window.__qorvelStore.getState(); st.setUiLang('KO'); st.handleLangChange('JP');"
     " if (!st.syncAppLang) st.setSyncAppLang(true); st.setUiLang('KO'); return true;")

# 1. The gear opens the dialog; the version row answers from the program.
check("the gear opens the settings dialog", click("settings-button") and wait_for("return !!document.querySelector('[data-testid=settings-box]')"))
rows = wait_for("var r = document.querySelectorAll('[data-testid=info-row]'); if (!r.length) return null;"
                " var v = r[0].children[1].textContent; return v === '...' ? null : Array.prototype.map.call(r, function (x) {"
                " return [x.children[0].textContent, x.children[1].textContent]; });")
check("the about rows show the program's version and the maker", isinstance(rows, list) and len(rows) == 5
      and rows[0][0] == "Qorvel" and rows[0][1].startswith("v") and rows[0][1] not in ("v?", "v")
      and rows[1] == ["회사", "Tellwyn Co., Ltd."], rows)
shot("settings-dialog-KO")

# 2. The UI language switches at once; with the sync on the translation language stays.
check("English is chosen", click("settings-lang-EN"))
check("the dialog's texts switch at once", wait_for("var t = document.querySelector('[data-testid=settings-title]'); return t && t.textContent === 'Settings';"))
check("the title bar's gear switches too", wait_for("return document.querySelector('[data-testid=settings-button]').title === 'Settings';"))
state = sync("var st = window.__qorvelStore.getState(); return [st.uiLang, st.lang, st.syncAppLang, localStorage.getItem('qorvel_ui_lang')];")
check("the translation language stays with the sync on", state == ["EN", "JP", True, "EN"], state)
shot("settings-dialog-EN")
check("Japanese is chosen", click("settings-lang-JP") and wait_for("return document.querySelector('[data-testid=settings-title]').textContent === '設定';"))
click("settings-lang-KO")
wait_for("return document.querySelector('[data-testid=settings-title]').textContent === '설정';")

# 3. Every keystroke of the capture folder is stored.
folder = "/tmp/qorvel-shots/새 폴더"
sync("window.__seen = []; window.__unseen = window.__qorvelStore.subscribe(function (st) {"
     " if (window.__seen[window.__seen.length - 1] !== st.capturePath) window.__seen.push(st.capturePath); }); return true;")
session.type("[data-testid=settings-capture-path]", folder)
seen = sync("window.__unseen(); return window.__seen;")
check("each keystroke reached the store", seen == [folder[:i] for i in range(1, len(folder) + 1)], seen)
check("and the folder is kept under qorvel_capture_path", sync("return localStorage.getItem('qorvel_capture_path');") == folder)
shot("settings-capture-folder")
# Backspaces, as a user clears the field (WebDriver's clear sends no input event).
session.type("[data-testid=settings-capture-path]", "\ue003" * len(folder))
check("clearing the field keeps the empty text (the default folder)", wait_for(
    "return localStorage.getItem('qorvel_capture_path') === '' && window.__qorvelStore.getState().capturePath === '';"))

# 4. The contact form opens over the dialog; its backdrop closes both.
check("the contact button opens the form", click("settings-contact") and wait_for("return !!document.querySelector('[data-testid=contact-box]')"))
shot("settings-contact")
captions = sync("return ['contact-name', 'contact-email', 'contact-message'].map(function (id) {"
                " var c = document.querySelector('[data-testid=' + id + ']').closest('label').firstElementChild, s = getComputedStyle(c);"
                " return [c.textContent, s.fontSize, /mono/i.test(s.fontFamily), s.marginBottom]; });")
check("the form's fields are labelled as the dialog's field rows", captions == [
    ["이름", "10px", True, "4px"], ["이메일", "10px", True, "4px"], ["내용", "10px", True, "4px"]], captions)

# The form's own checks in this engine: 4 characters are refused at the field, and the engine
# says why there; 5 are sent.
sync("window.__refusals = []; document.querySelector('[data-testid=contact-message]').addEventListener('invalid',"
     " function (e) { window.__refusals.push(e.target.validationMessage); }); return true;")
session.type("[data-testid=contact-name]", "Kim")
session.type("[data-testid=contact-email]", "kim@example.com")
session.type("[data-testid=contact-message]", "abcd")
loopback.control("clear")
click("contact-send")
reason = wait_for("return window.__refusals.length > 0 && window.__refusals[0];")
check("a message of 4 characters is refused at its field with the engine's reason", bool(reason), reason)
shot("settings-contact-too-short")
check("and nothing is sent", sync("return document.querySelector('[data-testid=contact-send]').textContent;") == "보내기"
      and [r for r in loopback.requests("/functions/v1/contact") if r["method"] == "POST"] == [])
session.type("[data-testid=contact-message]", "e")
click("contact-send")
check("with a fifth character it is sent", wait_for("return !!document.querySelector('[data-testid=contact-sent]')")
      and [json.loads(r["body"])["message"] for r in loopback.requests("/functions/v1/contact") if r["method"] == "POST"] == ["abcde"])
webdriver.pointer(session.path, [("move", 8, 300), ("down",), ("up",)])
check("a click on the form's backdrop closes the form and the dialog", wait_for(
    "return !document.querySelector('[data-testid=contact-modal]') && !document.querySelector('[data-testid=settings-modal]');"))
check("and the store agrees", sync("var st = window.__qorvelStore.getState(); return !st.showContact && !st.showSettings;"))

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
