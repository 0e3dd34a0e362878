#!/usr/bin/env bash
# Whole-program figures of a long comic under Xvfb (run by hand or by scripts/bench, not by the
# tests): a zip of N PNG pages (300 by default, 1200 x 1800 each, stored as comic archives usually
# are) is made here, handed to the real program's load through WebKitWebDriver (its confirmation
# answered at once), and we measure
#   - loading: from the load's start to the N-th page in the document, to the load's end, and until
#     every tile of the page grid has its picture; the first page's picture drawn on screen; the
#     longest gap between two animation frames meanwhile (how long the interface goes without
#     answering);
#   - the floor, in the same run and page: the engine decoding the same N images from the same
#     archive bytes with createImageBitmap, one after another, each bitmap closed at once
#     (measured before the load and again after it, while the pages are held);
#   - memory: the PSS of all the program's processes (/proc/PID/smaps_rollup, the program and its
#     web and network processes) with nothing loaded, with the archive chosen (a file on disk, as a
#     dropped or chosen file is), with the pages loaded (grid filled), after
#     every page was shown once in the viewer, after a second pass, and after clearing the document
#     (the archive dropped too); each with its share per process under pss_parts;
#   - after clearing, which of the page's objects the engine has collected (collected_after_clear):
#     the pages, the archive, and an object dropped with them that nothing else holds. When that one
#     is not collected either, no full collection has run since (the engine runs one when the page
#     allocates enough, not when it goes idle), and garbage still counts in the figures.
# Usage: QORVEL_BINARY_DIR=build-folder bash bench/document_comic.sh [pages]
source "$(dirname "$0")/../tests/e2e/shell_lib.bash"
PAGES="${1:-300}"
echo "load: $(uptime)"
start_display
export QORVEL WORK PAGES
python3 - <<'PY'
import io, json, os, random, struct, sys, time, zipfile, zlib
import webdriver

pages = int(os.environ["PAGES"])
W, H = 1200, 1800


def comic_png(n):
    """A page of white paper with a band of ink noise on every row and a frame: about 0.5 MB as
    PNG, close to a scanned comic page's size, different for every page."""
    rng = random.Random(n)
    noise = os.urandom(1 << 20)
    white = b"\xff" * (W * 3)
    black = b"\x00" * (W * 3)
    rows = []
    for y in range(H):
        if y < 12 or y >= H - 12:
            rows.append(b"\x00" + black)
            continue
        width = 3 * rng.randrange(60, 130)
        at = 3 * rng.randrange(12, W - 12 - width // 3)
        start = rng.randrange(0, len(noise) - width)
        row = b"\x00" * 36 + white[: at - 36] + noise[start:start + width]
        row += white[: W * 3 - 36 - len(row)] + b"\x00" * 36
        rows.append(b"\x00" + row)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 1)) + chunk(b"IEND", b""))


made = time.monotonic()
archive = io.BytesIO()
with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
    for n in range(1, pages + 1):
        z.writestr("comic/page%03d.png" % n, comic_png(n))
data = archive.getvalue()
# Where each entry's bytes start in the archive, for the floor's decodes of the same images.
spans = []
with zipfile.ZipFile(io.BytesIO(data)) as z:
    for info in z.infolist():
        name_len, extra_len = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
        start = info.header_offset + 30 + name_len + extra_len
        spans.append([start, start + info.compress_size])
print("archive: %d pages, %.1f MB, made in %.1f s" % (pages, len(data) / 1e6, time.monotonic() - made), flush=True)

session = webdriver.start()
if not session.page("main"):
    print("FAIL: no main page"); sys.exit(1)
webdriver.call("POST", session.path + "/timeouts", {"script": 30 * 60 * 1000})   # page scripts of up to 30 minutes


def run(script, *args, timeout=1800):
    return session.run(script, *args, timeout=timeout)


def tree():
    """The program's processes: those the driver launched and all their descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                pass
    found, todo = set(), list(session.program)
    while todo:
        pid = todo.pop()
        if pid in found:
            continue
        found.add(pid)
        todo += [child for child, parent in parents.items() if parent == pid]
    return found


def pss_by_process():
    """PSS in MB of each of the program's processes, by name (the web and network processes too)."""
    by = {}
    for pid in tree():
        try:
            with open("/proc/%d/comm" % pid) as f:
                name = f.read().strip()
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        by[name] = by.get(name, 0) + int(line.split()[1]) / 1024
        except OSError:
            pass
    return by


def pss_mb():
    return sum(pss_by_process().values())


def settled_pss(label, limit=30):
    """PSS once it holds still (two readings a second apart within 1 %), or after `limit` s; the
    share of each process is kept under pss_parts."""
    last, end = pss_mb(), time.monotonic() + limit
    while time.monotonic() < end:
        time.sleep(1)
        now = pss_mb()
        if abs(now - last) <= 0.01 * last:
            break
        last = now
    figures.setdefault("pss_parts", {})[label] = {k: round(v) for k, v in sorted(pss_by_process().items())}
    return round(pss_mb())


figures = {"pages": pages, "archive_mb": round(len(data) / 1e6, 1)}
session.sync("return true")
figures["pss_empty_mb"] = settled_pss("empty")

# The archive as the page gets a file the user drops or chooses: a File backed by a file on disk,
# given to a file input of the bench's own through WebDriver. (A File assembled in the page from
# downloaded bytes is not one: the first read of its size alone took the network process 1.8 s.)
path = os.path.join(os.environ["WORK"], "comic.zip")
with open(path, "wb") as f:
    f.write(data)
session.sync("""var input = document.createElement('input'); input.type = 'file'; input.id = 'bench-archive';
input.style.cssText = 'position:fixed;left:0;top:0;width:8px;height:8px;opacity:0.01;z-index:2147483647';
document.body.appendChild(input); return true;""")
if not session.type("#bench-archive", path):
    print("FAIL: the page did not take the archive"); sys.exit(1)
got = session.sync("""var input = document.getElementById('bench-archive'), file = input.files[0];
window.__zip = file; window.__spans = arguments[0]; input.remove(); return file ? file.size : null;""", spans)
if got != len(data):
    print("FAIL: the page did not get the archive:", got); sys.exit(1)
figures["pss_archive_held_mb"] = settled_pss("archive_held")

FLOOR = """var done = arguments[arguments.length - 1], spans = window.__spans, t0 = performance.now();
(function one(i) {
  if (i >= spans.length) { done(Math.round(performance.now() - t0)); return; }
  createImageBitmap(window.__zip.slice(spans[i][0], spans[i][1], 'image/png')).then(function (bitmap) {
    if (bitmap.width !== 1200) { done('bad size ' + bitmap.width); return; }
    bitmap.close(); one(i + 1);
  }, function (e) { done('error ' + e); });
})(0);"""
floor_before = run(FLOOR)
time.sleep(2)

loaded = run("""var done = arguments[arguments.length - 1], total = arguments[0];
var store = window.__qorvelStore, t0 = performance.now(), last = t0, gaps = [], out = {};
var logBefore = store.getState().chatMessages.length;
var stop = store.subscribe(function (state, previous) {
  var open = state.openDialog;
  if (open && open.kind === 'confirm' && open.id !== (previous.openDialog && previous.openDialog.id))
    queueMicrotask(function () { store.getState().answerDialog('confirm', true); });
  if (out.all_pages_ms === undefined && state.pages.length >= total) out.all_pages_ms = Math.round(performance.now() - t0);
});
function drawn(img) { return img && img.complete && img.naturalWidth > 0; }
store.getState().handleFilesLoaded([window.__zip]).then(function () { out.load_done_ms = Math.round(performance.now() - t0); });
function tick(now) {
  gaps.push(now - last); last = now;
  // Tiles out of sight take their picture in when they come near; a tile has its picture when
  // its image is there.
  var n = document.querySelectorAll('[data-testid=grid-picture]').length;
  if (out.first_page_shown_ms === undefined && drawn(document.querySelector('[data-testid=grid-picture]')))
    out.first_page_shown_ms = Math.round(now - t0);
  if (n >= total && out.load_done_ms !== undefined) {
    stop();
    out.grid_filled_ms = Math.round(now - t0);
    var sorted = gaps.slice(1).sort(function (a, b) { return a - b; });
    out.frames = sorted.length;
    out.longest_frame_gap_ms = Math.round(sorted[sorted.length - 1]);
    out.p95_frame_gap_ms = Math.round(sorted[Math.floor(sorted.length * 0.95)]);
    out.pages_loaded = store.getState().pages.length;
    out.log_lines = store.getState().chatMessages.slice(logBefore).map(function (m) { return m.content; });
    done(out);
    return;
  }
  if (now - t0 > 20 * 60 * 1000) { stop(); out.error = 'gave up with ' + n + ' pictures'; done(out); return; }
  requestAnimationFrame(tick);
}
requestAnimationFrame(tick);""", pages)
figures.update(loaded)
figures["pss_loaded_mb"] = settled_pss("loaded")
# Watches the pages, the archive and a bare object held until the clearing, for their collection.
session.sync("""var seen = window.__collected = { pages: 0, archive: 0, bare: 0 };
var watch = window.__watch = new FinalizationRegistry(function (what) { seen[what] += 1; });
window.__qorvelStore.getState().pages.forEach(function (page) { watch.register(page, 'pages'); });
watch.register(window.__zip, 'archive');
window.__bare = { held: new Array(1000).fill(0) };
watch.register(window.__bare, 'bare');
return true;""")

PASS = """var done = arguments[arguments.length - 1], store = window.__qorvelStore, t0 = performance.now(), slowest = 0;
store.getState().setViewerMode('single');
var ids = store.getState().pages.map(function (p) { return p.id; }), last = null;
// The viewer draws the page's picture into its canvas, which names the picture it shows.
function shownPicture() {
  var canvas = document.querySelector('[data-testid=page-picture]');
  return canvas && canvas.dataset.picture;
}
(function one(i) {
  if (i >= ids.length) { done({ ms: Math.round(performance.now() - t0), slowest_page_ms: Math.round(slowest) }); return; }
  var at = performance.now(), already = store.getState().currentPageId === ids[i];
  store.getState().setCurrentPageId(ids[i]);
  (function wait() {
    var now = shownPicture();
    if (now && (already || now !== last))
      requestAnimationFrame(function () { last = now; slowest = Math.max(slowest, performance.now() - at); one(i + 1); });
    else if (performance.now() - at > 30000) done({ error: 'page ' + (i + 1) + ' never showed' });
    else requestAnimationFrame(wait);
  })();
})(0);"""
figures["first_pass"] = run(PASS)
figures["pss_shown_once_mb"] = settled_pss("shown_once")
figures["second_pass"] = run(PASS)
figures["pss_second_pass_mb"] = settled_pss("second_pass")
floor_after = run(FLOOR)

session.sync("window.__qorvelStore.getState().handleClear(); window.__zip = null; window.__spans = null; window.__bare = null;")
figures["pss_cleared_10s_mb"] = (time.sleep(10), round(pss_mb()))[1]
figures["pss_cleared_mb"] = settled_pss("cleared", 60)
figures["collected_after_clear"] = session.sync("return window.__collected")
figures["collected_after_clear"]["of_pages"] = pages

floors = [f for f in (floor_before, floor_after) if isinstance(f, (int, float))]
figures["floor_decode_ms"] = {"before_load": floor_before, "after_load": floor_after}
if floors and isinstance(figures.get("all_pages_ms"), (int, float)):
    floor = min(floors)
    figures["loading_vs_floor"] = round(figures["all_pages_ms"] / floor, 2)
    figures["load_done_vs_floor"] = round(figures["load_done_ms"] / floor, 2)
    figures["grid_filled_vs_floor"] = round(figures["grid_filled_ms"] / floor, 2)
empty = figures["pss_empty_mb"]
figures["second_pass_growth_mb"] = figures["pss_second_pass_mb"] - figures["pss_shown_once_mb"]
figures["cleared_vs_empty"] = round(figures["pss_cleared_mb"] / empty, 2)
with open("/proc/loadavg") as f:
    figures["load"] = " ".join(f.read().split()[:3])
print(json.dumps(figures, indent=2, ensure_ascii=False))
session.close()
PY
