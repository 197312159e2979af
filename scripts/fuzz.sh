#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a bounded time:
#   ./scripts/fuzz.sh [seconds-per-target] [target...]     (default 60 s, every target)
# Each run starts from the seed corpus in tests/fuzz/corpus/<target>/ and keeps what it finds in
# build-fuzz/fuzz/work/<target>/. A crash, a leak, a hang or a failed check stops that target, keeps
# the input in build-fuzz/fuzz/ (crash-*, leak-*, timeout-*), and fails the run; fix the fault and
# add the input to the target's seed corpus as a regression case.
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" clang-14 libclang-rt-14-dev
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
case $SECONDS_EACH in ''|*[!0-9]*) echo "usage: $0 [seconds-per-target] [target...]" >&2; exit 2 ;; esac

BUILD=$NUBO_ROOT/build-fuzz
(cd "$NUBO_ROOT" && cmake --preset fuzz >/dev/null)
OUT=$BUILD/fuzz
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < <(grep -v '^$' "$OUT/targets.txt"); fi
# Only the targets and what they link: the program and its tools are not needed here.
cmake --build "$BUILD" -j "$NUBO_JOBS" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Targets run side by side, all at once unless NUBO_FUZZ_JOBS says how many, so the whole run takes
# about the time of one target; each is one process.
JOBS=${NUBO_FUZZ_JOBS:-${#targets[@]}}
failed=0
summary=()
run_one() {
  local t=$1 log=$OUT/work/$1.log
  mkdir -p "$OUT/work/$t"
  local rc=0
  (cd "$OUT" && "./fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$OUT/$t-" "work/$t" "$NUBO_ROOT/tests/fuzz/corpus/$t" >"$log" 2>&1) || rc=$?
  echo "$rc" >"$OUT/work/$t.rc"
}
for t in "${targets[@]}"; do
  if [ ! -x "$OUT/fuzz_$t" ]; then echo "no fuzz target $t" >&2; exit 2; fi
  rm -f "$OUT/work/$t.rc"
  run_one "$t" &
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
done
wait
for t in "${targets[@]}"; do
  if [ "$(cat "$OUT/work/$t.rc" 2>/dev/null)" = 0 ]; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "$OUT/work/$t.log" | grep -o '[0-9]*$' || echo "?")
  summary+=("$(printf '%-20s %-7s %12s executions' "$t" "$status" "$runs")")
  if [ "$status" = FAILED ]; then
    echo "== $t failed; the end of its log ($OUT/work/$t.log):"
    tail -40 "$OUT/work/$t.log"
  fi
done
echo "== fuzzing, ${SECONDS_EACH} s per target"
printf '%s\n' "${summary[@]}"
exit $failed
