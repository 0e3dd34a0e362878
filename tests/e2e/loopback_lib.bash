# For end-to-end scripts that run the test program (qorvel-test) against the loopback cloud.
# Source after shell_lib.bash and start_display.
QORVEL_TEST="$BIN/qorvel-test"
LOOPBACK_BIN="$BIN/qorvel-loopback"

# Starts qorvel-loopback with the export fonts served under /fonts and any extra arguments;
# exports QORVEL_TEST_LOOPBACK (its origin) and LOOPBACK_LOG.
start_loopback() {
  local origin_file="$WORK/loopback.origin"
  export LOOPBACK_LOG="$WORK/loopback.log"
  "$LOOPBACK_BIN" --origin-file "$origin_file" \
    --static /fonts=/usr/share/fonts/truetype/nanum --static /fonts=/usr/share/fonts/opentype/ipafont-gothic \
    --static /fonts=/usr/share/fonts/truetype/dejavu "$@" >"$LOOPBACK_LOG" 2>&1 &
  PIDS+=($!)
  wait_until 60 test -s "$origin_file" || { echo "FAIL: the loopback cloud did not start" >&2; cat "$LOOPBACK_LOG" >&2; exit 1; }
  export QORVEL_TEST_LOOPBACK="$(head -n1 "$origin_file")"
}
