#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers: ./scripts/sanitize.sh [asan|tsan|all] [soak args...]
#   asan  every test (and the fuzz seeds, and the soak program) with AddressSanitizer,
#         UndefinedBehaviorSanitizer and LeakSanitizer, in build-asan/ (preset "asan");
#   tsan  the tests that use threads, and the soak program, with ThreadSanitizer, in build-tsan/
#         (preset "tsan");
#   all   both (the default).
# Any report fails the run: the sanitizers stop at the first one and exit non-zero.
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" libasan8 libubsan1 libtsan2
which=${1:-all}
[ $# -gt 0 ] && shift
JOBS=$NUBO_JOBS

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$NUBO_ROOT/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$NUBO_ROOT/scripts/tsan.supp}

configure() {  # configure <preset>: every time, so a change of the preset's flags takes effect
  (cd "$NUBO_ROOT" && cmake --preset "$1" >/dev/null)
}

run_asan() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
  configure asan
  cmake --build "$NUBO_ROOT/build-asan" -j "$JOBS"
  (cd "$NUBO_ROOT/build-asan" && ctest --output-on-failure -j "$JOBS")
  echo "== soak under AddressSanitizer"
  "$NUBO_ROOT/build-asan/soak/nubo_soak" "$@"
}

run_tsan() {
  # The test programs that start threads (their own, the layer's, or the built program's) carry
  # the label "threaded" (THREADED in their folder's CMakeLists.txt); the configure step lists them.
  echo "== ThreadSanitizer: the threaded tests"
  configure tsan
  local dir="$NUBO_ROOT/build-tsan" targets=()
  mapfile -t targets < <(grep -v '^$' "$dir/tests/threaded.txt")
  cmake --build "$dir" -j "$JOBS" --target "${targets[@]}" nubo_soak nubo-wscript nubocontainer
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" -L '^threaded$')
  echo "== soak under ThreadSanitizer"
  "$dir/soak/nubo_soak" "$@"
}

case $which in
  asan) run_asan "$@" ;;
  tsan) run_tsan "$@" ;;
  all) run_asan "$@"; run_tsan "$@" ;;
  *) echo "usage: $0 [asan|tsan|all] [soak args...]" >&2; exit 2 ;;
esac
