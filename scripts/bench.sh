#!/usr/bin/env bash
# Sets up, builds in release mode, runs every benchmark and prints one table: ./scripts/bench.sh
#   --smoke    one round on tiny sizes, only to show the benchmarks still work (what CI runs)
#   --reps N   rounds to run (at least 5)
# The display figures are taken on a private X server (scripts/x11.sh), stopped at the end.
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" "${NUBO_DISPLAY_PACKAGES[@]}" libbenchmark-dev libpugixml-dev libxtst-dev
# The peers run on the machine's own Node.js; the distribution's when there is none.
command -v node >/dev/null || nubo_deps nodejs
# The reference renderer the canvas frame is compared with.
BENCH_BUILD=${NUBO_BENCH_BUILD_DIR:-$NUBO_ROOT/build-bench}
nubo_reference_renderer "$BENCH_BUILD"
source "$NUBO_ROOT/scripts/x11.sh"
nubo_start_x11 "$BENCH_BUILD/x11"
bash "$NUBO_ROOT/bench/run.sh" "$@"
