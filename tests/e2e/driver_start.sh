#!/usr/bin/env bash
# The end-to-end scripts' program start (tests/e2e/webdriver.py): an attempt whose program never
# connects to the driver (it ended at once, as a start handed to a running instance does, or it
# hangs) is ended whole and tried again; a close waits until the program has exited.
source "$(dirname "$0")/shell_lib.bash"
start_display

# A stand-in for the program: each start writes down its process id, then does what the next
# line of $WORK/plan says ("exit", "hang" or "run": become the real program).
cat >"$WORK/program" <<'SH'
#!/usr/bin/env bash
echo $$ >>"$WORK/started"
step="$(sed -n "$(wc -l <"$WORK/started")p" "$WORK/plan")"
case "$step" in
  exit) exit 0 ;;
  hang) exec sleep 100000 ;;
  *) exec "$QORVEL" "$@" ;;
esac
SH
chmod +x "$WORK/program"

export QORVEL WORK
python3 - <<'PY'
import os, sys
import webdriver
from checks import check
import checks

work = os.environ["WORK"]


def plan(*steps):
    with open(os.path.join(work, "plan"), "w") as f:
        f.write("\n".join(steps) + "\n")
    if os.path.exists(os.path.join(work, "started")):
        os.remove(os.path.join(work, "started"))

def started():
    with open(os.path.join(work, "started")) as f:
        return [int(p) for p in f.read().split()]

binary = os.path.join(work, "program")

# A start that ends at once, then one that hangs, then the program itself.
plan("exit", "hang", "run")
session = webdriver.start(binary, attempt_seconds=45)
pids = started()
check("the third attempt reaches the program", len(pids) == 3, pids)
check("the hung attempt was ended", not webdriver._alive(pids[1]), pids)
pages = session.pages()
check("its session sees both pages", sorted(pages) == ["main", "overlay"], pages)
program = list(session.program)
session.close()
check("a close returns once the program has exited", program and not any(webdriver._alive(p) for p in program), program)

# A program that never connects: the start gives up in the end, and leaves nothing running.
plan(*["hang"] * 100)
try:
    webdriver.start(binary, attempt_seconds=10, start_seconds=40)
    check("a start that never connects fails", False)
except RuntimeError as e:
    check("a start that never connects fails", "no WebDriver session" in str(e), e)
pids = started()
check("it tried more than once, and no attempt is left running",
      len(pids) >= 2 and not any(webdriver._alive(p) for p in pids), pids)
sys.exit(checks.status())
PY
rc=$?
[[ $rc -eq 0 ]] || { echo "--- driver log"; tail -20 "$WORK/driver.log"; exit 1; }
echo "all checks passed"
