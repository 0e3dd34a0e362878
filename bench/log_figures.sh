#!/usr/bin/env bash
# Whole-program figures of the work panel's message log under Xvfb (run by hand or by
# scripts/bench, not by the tests). In the real program (WebKitGTK, driven through
# WebKitWebDriver), inside the page:
#   - translate mode, a log of N status lines (2000 by default, the progress lines of a long
#     batch): 200 more lines appended at 20 a second; the script time of each append (from the
#     store's append until the panel has drawn it, its effects run) and the frame times while the
#     lines arrive (median and 95th percentile), and whether the log box ends at its last line;
#   - the floor of the same run: a bare DOM list over the log box, in its place and style, with the
#     same N lines, receiving the same appends (one element each, one scroll to the end per frame);
#     and the idle frames of the page with nothing appended;
#   - search mode with the deep kind over N entries of questions and answers (bubbles): 200 more
#     entries appended alike, the message list scrolling smoothly to its end; its floor, bare
#     bubbles of the same texts in the list's place receiving the same appends.
# The clock of the engine's pages counts whole milliseconds, so script times read in steps of 1 ms.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/log_figures.sh [entries]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
ENTRIES="${1:-2000}"
start_display
export QORVEL WORK ENTRIES
python3 - <<'PY'
import json, os, subprocess, sys
import webdriver
from webdriver import call

entries = int(os.environ["ENTRIES"])
session = webdriver.start()
s = session.path
if not session.page("main"):
    print("FAIL: no main page"); sys.exit(1)
call("POST", s + "/timeouts", {"script": 10 * 60 * 1000})


def sync(script, *args):
    return call("POST", s + "/execute/sync", {"script": script, "args": list(args)})


def run(script, *args):
    return call("POST", s + "/execute/async", {"script": script, "args": list(args)}, timeout=900)


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


# In the page: the lines, the statistics, the timed appends and the frame recorder.
sync("""
window.__bench = {
  line: function (i) {
    // The progress lines of a batch of sliced pages, as a translate run writes them.
    var k = i % 4, page = Math.floor(i / 4) + 1;
    if (k === 0) return '📄 [' + page + '/600] 페이지 ' + page + ' 번역 시작';
    if (k === 1) return '🌐 박스+번역 시작 (한국어)';
    if (k === 2) return '  · 슬라이스 ' + (1 + i % 3) + '/3 (y=' + 3000 * (i % 3) + ')';
    return '✅ ' + (5 + i % 7) + '.' + (i % 10) + 's · ' + (i % 40) + ' entries';
  },
  entry: function (i) {
    if (i % 2 === 0) return { role: 'user', content: 'Question ' + i + ': what does the sign on the left say?' };
    return { role: 'assistant', content: 'Answer ' + i + '. The sign reads "closed for the holiday" in Korean.\\n\\n*4.' + (i % 10) + '초 · 웹 검색 2회*',
             citations: [{ url: 'https://example.com/' + i, title: 'Source ' + i }], searchQueries: ['sign ' + i] };
  },
  stats: function (values) {
    var v = values.slice().sort(function (a, b) { return a - b; });
    if (v.length === 0) return null;
    return { median: v[Math.floor(v.length / 2)], p95: v[Math.floor(v.length * 0.95)], max: v[v.length - 1],
             mean: v.reduce(function (a, b) { return a + b; }, 0) / v.length, n: v.length };
  },
  seed: function (n, make) {
    var log = [], now = Date.now();
    for (var i = 0; i < n; i++) { var m = make(i); m.id = now + '-seed-' + i; log.push(m); }
    window.__qorvelStore.setState({ chatMessages: log });
  },
  // Calls `append(i)` `count` times at `perSecond`, timing each call to the end of the work it
  // sets going (the panel draws a store change in a microtask queued before ours); the frame gaps
  // are recorded from the first append to a short settle after the last.
  // `drawn()` counts what the view shows; an append not yet drawn when it is timed is counted late.
  appends: function (count, perSecond, append, drawn, done) {
    var times = [], gaps = [], last = null, i = 0, recording = true, late = 0;
    var frame = function (now) {
      if (last !== null) gaps.push(now - last);
      last = now;
      if (recording) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    var timer = setInterval(function () {
      if (i >= count) {
        clearInterval(timer);
        setTimeout(function () { recording = false; done({ script: window.__bench.stats(times), frame: window.__bench.stats(gaps.slice(1)), late: late }); }, 300);
        return;
      }
      var before = drawn(), t = performance.now(), k = i++;
      append(k);
      queueMicrotask(function () { times.push(performance.now() - t); if (drawn() <= before) late++; });
    }, 1000 / perSecond);
  },
  idle: function (frames, done) {
    var gaps = [], last = null, n = 0;
    var frame = function (now) {
      if (last !== null) gaps.push(now - last);
      last = now;
      if (++n > frames) { done(window.__bench.stats(gaps)); return; }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  },
  atEnd: function (el) { return !!el && el.scrollHeight - el.clientHeight - el.scrollTop < 2; },
};
return true;""")


def wait_for(script, limit=120):
    return webdriver.eventually(lambda: sync(script), limit, every=0.1)


figures = {"entries": entries, "appends": 200, "per_second": 20}

# ---- translate mode: status lines in the log box ----
sync("window.__qorvelStore.getState().setMode('translate'); return true;")
wait_for("return !!document.querySelector('[data-testid=translate-tab]');")
sync("window.__bench.seed(%d, function (i) { return { role: 'system', content: window.__bench.line(i) }; }); return true;" % entries)
figures["seeded"] = wait_for("return document.querySelectorAll('[data-testid=log-line]').length === %d;" % entries)
figures["uptime_before"] = load()
figures["idle_frames"] = run("var done = arguments[arguments.length - 1]; window.__bench.idle(120, done);")

figures["log_box"] = run("""var done = arguments[arguments.length - 1], store = window.__qorvelStore;
window.__bench.appends(200, 20, function (k) {
  store.getState().pushMsg({ role: 'system', content: window.__bench.line(%d + k) });
}, function () { return document.querySelectorAll('[data-testid=log-line]').length; }, function (r) {
  var box = document.querySelector('[data-testid=log-box]');
  r.lines = document.querySelectorAll('[data-testid=log-line]').length;
  r.heading = document.querySelector('[data-testid=log-heading]').textContent;
  r.at_end = window.__bench.atEnd(box);
  done(r);
});""" % entries)

# The floor: a bare list in the log box's place and style, the same lines, the same appends.
figures["bare_list"] = run("""var done = arguments[arguments.length - 1];
var box = document.querySelector('[data-testid=log-box]'), r = box.getBoundingClientRect(), cs = getComputedStyle(box);
var list = document.createElement('div');
list.style.cssText = 'position:fixed;overflow-y:auto;z-index:30000;box-sizing:border-box;white-space:pre-wrap;overflow-wrap:break-word;' +
  'font:11px monospace;color:rgba(229,231,235,0.55);background:#15171b;padding:' + cs.padding;
list.style.left = r.left + 'px'; list.style.top = r.top + 'px'; list.style.width = r.width + 'px'; list.style.height = r.height + 'px';
var add = function (text) { var d = document.createElement('div'); d.textContent = text; list.appendChild(d); };
for (var i = 0; i < %d; i++) add(window.__bench.line(i));
document.body.appendChild(list);
list.scrollTop = list.scrollHeight;
var scrollQueued = false;
requestAnimationFrame(function () { requestAnimationFrame(function () {
  window.__bench.appends(200, 20, function (k) {
    add(window.__bench.line(%d + k));
    if (!scrollQueued) {
      scrollQueued = true;
      requestAnimationFrame(function () { scrollQueued = false; list.scrollTop = list.scrollHeight; });
    }
  }, function () { return list.childElementCount; }, function (res) { res.at_end = window.__bench.atEnd(list); list.remove(); done(res); });
}); });""" % (entries, entries))

# ---- search mode, deep kind: questions and answers in the message list ----
sync("localStorage.setItem('qorvel_search_subtype', 'advanced'); window.__qorvelStore.getState().setMode('search'); return true;")
wait_for("return !!document.querySelector('[data-testid=search-mode]');")
sync("""var sel = document.querySelector('[data-testid=search-subtype]');
var set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
set.call(sel, 'advanced'); sel.dispatchEvent(new Event('change', { bubbles: true })); return true;""")
sync("window.__bench.seed(%d, window.__bench.entry); return true;" % entries)
figures["bubbles_seeded"] = wait_for("return document.querySelectorAll('[data-testid=msg-user],[data-testid=msg-assistant]').length === %d;" % entries)
wait_for("var l = document.querySelector('[data-testid=message-list]'); return window.__bench.atEnd(l);", 30)
figures["message_list"] = run("""var done = arguments[arguments.length - 1], store = window.__qorvelStore;
window.__bench.appends(200, 20, function (k) {
  store.getState().pushMsg(window.__bench.entry(%d + k));
}, function () { return document.querySelectorAll('[data-testid=msg-user],[data-testid=msg-assistant]').length; }, function (r) {
  var list = document.querySelector('[data-testid=message-list]');
  r.bubbles = document.querySelectorAll('[data-testid=msg-user],[data-testid=msg-assistant]').length;
  // The smooth scroll may still be under way a moment after the last append.
  var t = performance.now();
  (function settle() {
    if (window.__bench.atEnd(list) || performance.now() - t > 2000) { r.at_end = window.__bench.atEnd(list); done(r); }
    else requestAnimationFrame(settle);
  })();
});""" % entries)
# Its floor: bare bubbles in the message list's place, the same texts, the same appends, one
# smooth scroll to the end per frame.
figures["bare_bubbles"] = run("""var done = arguments[arguments.length - 1];
var real = document.querySelector('[data-testid=message-list]'), r = real.getBoundingClientRect();
var list = document.createElement('div');
list.style.cssText = 'position:fixed;overflow-y:auto;z-index:30000;box-sizing:border-box;display:flex;flex-direction:column;gap:8px;padding:8px 12px;background:#101215;font:12px sans-serif;color:#fff';
list.style.left = r.left + 'px'; list.style.top = r.top + 'px'; list.style.width = r.width + 'px'; list.style.height = r.height + 'px';
var add = function (m) {
  var d = document.createElement('div');
  d.style.cssText = 'white-space:pre-wrap;overflow-wrap:break-word;border-radius:8px;padding:8px 12px;' + (m.role === 'user'
    ? 'align-self:flex-end;max-width:85%%;background:rgba(0,212,255,0.15);border:1px solid rgba(0,212,255,0.3)'
    : 'align-self:flex-start;max-width:90%%;background:rgba(255,255,255,0.04);border:1px solid rgba(255,255,255,0.08)');
  d.textContent = m.content; list.appendChild(d);
};
for (var i = 0; i < %d; i++) add(window.__bench.entry(i));
document.body.appendChild(list);
list.scrollTop = list.scrollHeight;
var scrollQueued = false;
requestAnimationFrame(function () { requestAnimationFrame(function () {
  window.__bench.appends(200, 20, function (k) {
    add(window.__bench.entry(%d + k));
    if (!scrollQueued) {
      scrollQueued = true;
      requestAnimationFrame(function () { scrollQueued = false; list.scrollTo({ top: list.scrollHeight, behavior: 'smooth' }); });
    }
  }, function () { return list.childElementCount; }, function (res) {
    var t = performance.now();
    (function settle() {
      if (window.__bench.atEnd(list) || performance.now() - t > 2000) { res.at_end = window.__bench.atEnd(list); list.remove(); done(res); }
      else requestAnimationFrame(settle);
    })();
  });
}); });""" % (entries, entries))
figures["uptime_after"] = load()

lb, bare, idle, ml, bb = figures["log_box"], figures["bare_list"], figures["idle_frames"], figures["message_list"], figures["bare_bubbles"]
# Script ratios are taken against at least 1 ms, the clock's step.
figures["ratios"] = {
    "log_box_frame_p95_vs_bare_list": lb["frame"]["p95"] / max(1e-9, bare["frame"]["p95"]),
    "log_box_frame_p95_vs_idle": lb["frame"]["p95"] / max(1e-9, idle["p95"]),
    "log_box_script_p95_vs_bare_list": lb["script"]["p95"] / max(1.0, bare["script"]["p95"]),
    "message_list_frame_p95_vs_bare_bubbles": ml["frame"]["p95"] / max(1e-9, bb["frame"]["p95"]),
    "message_list_script_p95_vs_bare_bubbles": ml["script"]["p95"] / max(1.0, bb["script"]["p95"]),
}
figures["goal"] = {"append_script_p95_under_5ms": lb["script"]["p95"] < 5, "bubble_append_script_p95_under_5ms": ml["script"]["p95"] < 5}
print(json.dumps(figures, indent=2))
session.close()
PY
