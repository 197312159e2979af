#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all, printing one table:
#   bench/run.sh [--smoke] [--reps N]
# Expects the packages to be there; scripts/bench.sh installs them first.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${NUBO_BENCH_BUILD_DIR:-$ROOT/build-bench}
JOBS=${NUBO_JOBS:-$(nproc)}
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT
generator=(-G Ninja)
[ -f "$BUILD/CMakeCache.txt" ] && generator=()
if ! { cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DNUBO_BUILD_BENCH=ON -DNUBO_WERROR=ON &&
       cmake --build "$BUILD" --target nubo_bench_all -j "$JOBS"; } >"$LOG" 2>&1; then
  cat "$LOG" >&2
  echo "bench: the release build failed" >&2
  exit 1
fi
rm -f "$LOG"
trap - EXIT
exec node "$ROOT/bench/run.js" --build "$BUILD" "$@"
