#!/usr/bin/env bash
# Fuzzes the parsers of outside input with libFuzzer for a given time each, all at once.
#
#   bench/fuzz.sh [SECONDS] [TARGET...]      (default: 600 seconds, every target)
#
# Targets: records, base64, hand_off, image, body_text, deep_link (sources in fuzz/). They are
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/. Each
# starts from its saved corpus (fuzz/corpus/NAME, copied to build-fuzz/corpus/NAME, where the
# inputs it finds are kept), and writes any input that fails to build-fuzz/findings/NAME/. At the
# end one line per target gives its executions and findings; the exit status is 1 when there
# are findings. Add a finding to fuzz/corpus/NAME once it is fixed, so the tests replay it.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(records base64 hand_off image body_text deep_link)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVEL_WEB=OFF \
  -DQORVEL_TESTS=OFF -DQORVEL_FUZZ=ON -DQORVEL_SANITIZE=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null || exit 2
nice cmake --build "$build" -j"${QORVEL_JOBS:-4}" --target "${targets[@]/#/fuzz_}" >/dev/null || exit 2

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  cp -n fuzz/corpus/"$t"/* "$build/corpus/$t/" 2>/dev/null
  extra=()
  [[ $t == image ]] && extra=(-max_len=16384)
  nice -n 19 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" "${extra[@]}" "$build/corpus/$t" \
    >"$build/findings/$t.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

# Findings: inputs that crash, leak, time out or run out of memory; slow inputs (over ten seconds
# each) are listed apart.
status=0
printf '%-10s %14s %9s %6s\n' target executions findings slow
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$t.log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "$build/findings/$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  slow=$(find "$build/findings/$t" -type f -name 'slow-unit-*' | wc -l)
  ((found)) && status=1
  printf '%-10s %14s %9s %6s\n' "$t" "${runs:-?}" "$found" "$slow"
done
exit $status
