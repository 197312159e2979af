#!/usr/bin/env bash
# Sets up, builds in release mode, runs every benchmark and prints one table: ./scripts/bench.sh
#   --smoke    one round on tiny sizes, only to show the benchmarks still work (what CI runs)
#   --reps N   rounds to run (at least 5)
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" libbenchmark-dev libpugixml-dev
# The peers run on the machine's own Node.js; the distribution's when there is none.
command -v node >/dev/null || nubo_deps nodejs
# The reference renderer the canvas frame is compared with.
nubo_reference_renderer "${NUBO_BENCH_BUILD_DIR:-$NUBO_ROOT/build-bench}"
exec bash "$NUBO_ROOT/bench/run.sh" "$@"
