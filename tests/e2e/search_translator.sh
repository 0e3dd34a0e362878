#!/usr/bin/env bash
# The search mode and the text translator in the real test program against the loopback cloud:
# a deep search with two marked regions sends them with their kinds and the tier and shows the
# answer with numbered sources and the queries line; a source click reaches the desktop's browser
# (a recording handler); a cancelled search drops its late answer; the translator sends the
# target code as chosen, shows the partial warning, and Ctrl+Enter over spaces clears the output;
# the texts in three languages. Leaves screenshots in $QORVEL_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/shell_lib.bash"
source "$(dirname "$0")/loopback_lib.bash"
start_display
install_recording_browser
start_loopback

export QORVEL_TEST WORK SHOTS="${QORVEL_SCREENSHOTS:-}" FIXTURES="$(dirname "$0")"
python3 - <<'PY'
import json, os, subprocess, sys, time
from webdriver import call
import loopback
import checks
from checks import check
import webdriver
sys.path.insert(0, os.environ["FIXTURES"])
from document_fixtures import make_png

session = webdriver.start(os.environ["QORVEL_TEST"])
sync, wait_for, shot, click, keys = session.sync, session.wait_for, session.shot, session.click, session.type
s = session.path


def text_of(testid):
    return sync("var e = document.querySelector('[data-testid=%s]'); return e ? e.textContent : null;" % testid)


def texts_of(testid):
    return sync("return Array.from(document.querySelectorAll('[data-testid=%s]')).map(function (e) { return e.textContent; });" % testid)


ENTER, CONTROL = "\ue007", "\ue009"
log = lambda: sync("return window.__qorvelStore.getState().chatMessages.map(function (m) { return [m.role, m.content]; });")

found = session.page("main", ready="!!window.__qorvelStore && !!document.querySelector('[data-testid=search-mode]')") is not None
check("the search mode is up", found)
shot("search-empty")

# A session for the gate (the sign-in road has its own test), a page and two marked regions.
wait_for("return window.__qorvelStore.getState().auth.loading === false")
sync("window.__qorvelStore.getState().setAuth({ loading: false, session: { access_token: 'e2e-token', user: null }, user: null }); return true;")
png = os.path.join(os.environ["WORK"], "page.png")
with open(png, "wb") as f:
    f.write(make_png(120, 90, (200, 60, 60)))
keys("[data-testid=file-input]", png)
check("the page opens", wait_for("return window.__qorvelStore.getState().pages.length === 1"))
sync("""window.__qorvelStore.getState().setRegions([
  { id: 'r1', kind: 'rect', x: 10, y: 12, w: 30, h: 20 },
  { id: 'r2', kind: 'circle', x: 60, y: 40, w: 16, h: 16 }]); return true;""")
check("the regions line counts two", wait_for("return document.querySelector('[data-testid=region-count]').textContent === '2개'"), text_of("region-count"))

loopback.control("answer", {"operation": "search", "body": {
    "text": "빨간 사각형입니다.",
    "citations": [{"url": "https://example.com/first", "title": "First source", "cited_text": "quoted"},
                  {"url": "https://example.org/second"},
                  {"url": "javascript:alert(1)", "title": "Not a link"}],
    "search_queries": ["red square", "빨간 사각형"]}})
loopback.control("clear")
click("[data-testid=search-subtype] option[value=advanced]")
check("the deep kind is chosen and stored", wait_for("return localStorage.getItem('qorvel_search_subtype') === 'advanced'"))
keys("[data-testid=search-input]", "이것은 무엇인가요?" + ENTER)
check("the answer arrives", wait_for("return !!document.querySelector('[data-testid=msg-assistant]')"), log())
sent = [json.loads(r["body"]) for r in loopback.requests("/functions/v1/quick-action")]
check("one search request", len(sent) == 1, sent)
if sent:
    body = sent[0]
    check("it carries the question, the tier and both regions with their kinds",
          body.get("search") is True and body.get("user_prompt") == "이것은 무엇인가요?" and body.get("model_tier") == "opus"
          and body.get("regions") == [{"x": 10, "y": 12, "w": 30, "h": 20, "kind": "rect"},
                                      {"x": 60, "y": 40, "w": 16, "h": 16, "kind": "circle"}],
          {k: v for k, v in body.items() if k != "image_base64"})
    check("and the page image", len(body.get("image_base64", "")) > 100)
answer = text_of("msg-assistant-text") or ""
check("the answer ends with the footer of two searches", answer.startswith("빨간 사각형입니다.\n\n*") and answer.endswith("초 · 웹 검색 2회*"), answer)
check("the sources are numbered, by title or else address",
      sync("return Array.from(document.querySelectorAll('[data-testid=sources-box] li')).map(function (e) { return e.textContent; });")
      == ["1.First source", "2.https://example.org/second", "3.Not a link"])
check("the bad address is no link", sync("return Array.from(document.querySelectorAll('[data-testid=source-link]')).map(function (e) { return e.getAttribute('href'); });")
      == ["https://example.com/first", "https://example.org/second", None])
check("the queries line", text_of("search-queries") == '🔍 검색어: "red square" "빨간 사각형"', text_of("search-queries"))
shot("search-answer")

click("[data-testid=source-link]")
opened = os.environ["OPENED"]
webdriver.eventually(lambda: os.path.exists(opened) and open(opened).read().strip(), 30, every=0.1)
check("a source click goes to the desktop's browser", os.path.exists(opened) and open(opened).read().split() == ["https://example.com/first"],
      open(opened).read() if os.path.exists(opened) else None)
sync("document.querySelectorAll('[data-testid=source-link]')[2].click(); return true;")

# A cancelled search: its answer comes late and is dropped.
LATE_MS = 4000
loopback.control("answer", {"operation": "search", "delay_ms": LATE_MS, "body": {"text": "LATE ANSWER", "citations": [], "search_queries": []}})
def done_searches():
    with open(os.path.join(os.environ["WORK"], "driver.log"), encoding="utf-8", errors="replace") as f:
        return sum("[Search] done in" in line for line in f)


searches_before = done_searches()
keys("[data-testid=search-input]", "cancel me" + ENTER)
late_sent = time.time()
check("the cancel button stands in for send", wait_for("return !!document.querySelector('[data-testid=search-cancel]')"))
check("the input waits", sync("return document.querySelector('[data-testid=search-input]').disabled;") is True)
shot("search-pending")
check("the cancel is clicked while the request is out", click("[data-testid=search-cancel]") and time.time() - late_sent < LATE_MS / 1000, time.time() - late_sent)
check("the cancel frees the panel", wait_for("return !document.querySelector('[data-testid=msg-pending]') && !document.querySelector('[data-testid=search-input]').disabled")
      and not any("LATE ANSWER" in c for _, c in log()), log())

# The translator.
click("[data-testid=mode-tab-translator]")
check("the translator opens", wait_for("return !!document.querySelector('[data-testid=translator-panel]')"))
loopback.control("answer", {"operation": "text_translate", "body": {"translated": "你好，世界", "truncated": True}})
loopback.control("clear")
click("[data-testid=translator-target] option[value=ZH_CN]")
keys("[data-testid=translator-input]", "Hello, world ")
click("[data-testid=translator-translate]")
check("the translation shows", wait_for("return document.querySelector('[data-testid=translator-output]').textContent === '你好，世界'"), text_of("translator-output"))
sent = [json.loads(r["body"]) for r in loopback.requests("/functions/v1/quick-action")]
check("sent as typed with ZH_CN, no source language",
      len(sent) == 1 and sent[0].get("text_translate") is True and sent[0].get("source_text") == "Hello, world "
      and sent[0].get("target_lang") == "ZH_CN" and "source_lang" not in sent[0], sent)
check("the partial warning", text_of("translator-truncated") == "⚠ 5000자 초과 — 일부만 번역됨", text_of("translator-truncated"))
shot("translator-result")
sync("var t = document.querySelector('[data-testid=translator-input]'); t.focus(); t.select(); return true;")
keys("[data-testid=translator-input]", "   ")
check("spaces disable the button", wait_for("return document.querySelector('[data-testid=translator-translate]').disabled"))
keys("[data-testid=translator-input]", CONTROL + ENTER)
check("Ctrl+Enter over spaces clears the output and the warning",
      wait_for("return document.querySelector('[data-testid=translator-output]').textContent === '[번역 시작] 버튼을 누르면 결과가 표시됩니다' && !document.querySelector('[data-testid=translator-truncated]')"),
      text_of("translator-output"))
check("and sends nothing", len(loopback.requests("/functions/v1/quick-action")) == 1)

# Three languages.
for lang, option, button, count in [("EN", "Korean (한국어)", "Translate(Ctrl+Enter)", "2 regions"),
                                    ("JP", "韓国語 (한국어)", "翻訳開始(Ctrl+Enter)", "2 個")]:
    sync("window.__qorvelStore.getState().setUiLang('%s'); return true;" % lang)
    check(lang + ": the translator's options and button follow at once",
          wait_for("return document.querySelector('[data-testid=translator-target] option').textContent === %s" % json.dumps(option))
          and text_of("translator-translate") == button, (sync("return document.querySelector('[data-testid=translator-target] option').textContent;"), text_of("translator-translate")))
    shot("translator-" + lang.lower())
click("[data-testid=mode-tab-search]")
wait_for("return !!document.querySelector('[data-testid=search-mode]')")
check("JP: the regions were emptied by the mode change", text_of("region-count") == "0 個", text_of("region-count"))
sync("window.__qorvelStore.getState().setRegions([{ id: 'a', kind: 'rect', x: 1, y: 1, w: 5, h: 5 }, { id: 'b', kind: 'pen', x: 2, y: 2, w: 5, h: 5 }]); return true;")
check("JP: two regions", wait_for("return document.querySelector('[data-testid=region-count]').textContent === '2 個'"))
check("JP: the sources box heading", (text_of("sources-box") or "").startswith("出典 (3)"), text_of("sources-box"))
shot("search-jp")
sync("window.__qorvelStore.getState().setUiLang('EN'); return true;")
check("EN: two regions and the sources heading", wait_for("return document.querySelector('[data-testid=region-count]').textContent === '2 regions'")
      and (text_of("sources-box") or "").startswith("Sources (3)"))
shot("search-en")

# The cancelled search's answer has reached the program once its command printed its last line;
# a round trip through the page after that lets any answer already on its way arrive.
check("the cancelled search's answer reaches the program", webdriver.eventually(lambda: done_searches() > searches_before, 60, every=0.1))
session.run("var done = arguments[arguments.length - 1]; window.__QORVEL__.invoke('shell:app.version', {}).then(function () { done(true); }, function () { done(false); });")
check("the cancelled search's late answer never showed", not any("LATE ANSWER" in c for _, c in log()), log())
check("only the first source click was opened", open(opened).read().split() == ["https://example.com/first"], open(opened).read())

call("DELETE", s)
sys.exit(checks.status())
PY
status=$?
((FAILURES == 0 && status == 0))
