"""The checks of an end-to-end script's Python part: each prints one line, "ok: …" or "FAIL: …"
with what was seen; `status()` is the script's exit status."""
failures = 0


def check(what, ok, detail=""):
    """Prints whether ok holds for what (with detail when it does not); answers ok."""
    global failures
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else "  " + str(detail)), flush=True)
    failures += 0 if ok else 1
    return ok


def status():
    return 1 if failures else 0
