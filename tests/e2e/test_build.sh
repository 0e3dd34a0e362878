#!/usr/bin/env bash
# The test program (qorvel-test) against the loopback cloud: its settings reach the page at
# document start rebased onto QORVEL_TEST_LOOPBACK, the page and the native client both reach
# the loopback, a value that is not a loopback origin is ignored, and only the test program
# reads the variable at all.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"

# Without a display: only the settings are read before the program gives up (101).
bad_run() {
  env -u DISPLAY XDG_RUNTIME_DIR="$WORK/lonely" QORVEL_TEST_LOOPBACK="$1" "$QORVEL_TEST" 2>"$WORK/bad.err" >/dev/null
}
mkdir -p "$WORK/lonely" && chmod 700 "$WORK/lonely"
for bad in "https://api.example.com" "http://127.0.0.1:80/path" "http://192.0.2.1:80"; do
  bad_run "$bad"
  check "'$bad' is ignored with a line" grep -q '^\[Settings\] QORVEL_TEST_LOOPBACK ignored' "$WORK/bad.err"
done
check "only the test program reads QORVEL_TEST_LOOPBACK" \
  bash -c "! grep -q QORVEL_TEST_LOOPBACK '$QORVEL' && grep -q QORVEL_TEST_LOOPBACK '$QORVEL_TEST'"

start_display
start_loopback

export QORVEL_TEST WORK
python3 - <<'PY'
import os, sys
import webdriver
from checks import check
import checks
import loopback

origin = os.environ["QORVEL_TEST_LOOPBACK"]
session = webdriver.start(os.environ["QORVEL_TEST"])
sync, run = session.sync, session.run

check("the main page is up", session.page(ready="document.readyState === 'complete' && !!window.__QORVEL__") is not None)
settings = sync("return window.__QORVEL__.settings;")
check("the page is given the settings rebased onto the loopback", isinstance(settings, dict)
      and settings.get("cloud_base") == origin and settings.get("website") == origin + "/site"
      and settings.get("font_urls", {}).get("KO") == [origin + "/fonts/NanumGothic.ttf"], settings)
check("what only the native side uses is not given", isinstance(settings, dict)
      and not any(k in settings for k in ("update_pubkey", "update_host", "gemini_base")), settings)
frozen = sync("""var st = window.__QORVEL__.settings;
try { st.cloud_base = 'http://elsewhere'; st.font_urls.KO.push('x'); } catch (e) {}
return [Object.isFrozen(st), Object.isFrozen(st.font_urls.KO), st.cloud_base, st.font_urls.KO.length];""")
check("the page's settings cannot be changed", frozen == [True, True, origin, 1], frozen)

font = run("""var done = arguments[arguments.length - 1];
fetch(window.__QORVEL__.settings.font_urls.KO[0]).then(function (r) { return r.arrayBuffer().then(function (b) { done([r.status, b.byteLength]); }); },
  function (e) { done(['failed', String(e)]); });""")
size = os.path.getsize("/usr/share/fonts/truetype/nanum/NanumGothic.ttf")
check("the page fetches an export font from the loopback", font == [200, size], font)

loopback.control("answer", {"operation": "text_translate", "body": {"translated": "hello", "truncated": False}})
answer = run("""var done = arguments[arguments.length - 1];
window.__QORVEL__.invoke('translate_text', {sourceText: '안녕', targetLang: 'EN'}).then(function (v) { done(['ok', v]); }, function (e) { done(['err', String(e)]); });""")
seen = loopback.requests("/functions/v1/quick-action")
check("the native client reaches the loopback proxy", len(seen) == 1 and seen[0]["method"] == "POST", seen)
if seen:
    check("with the test program's anonymous key", loopback.header(seen[0], "apikey") == settings.get("anon_key")
          and loopback.header(seen[0], "Authorization") == "Bearer " + settings.get("anon_key"), seen[0]["headers"])
check("the command answers from the loopback", answer[0] == "ok" and isinstance(answer[1], dict) and answer[1].get("translated") == "hello", answer)

session.close()
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
