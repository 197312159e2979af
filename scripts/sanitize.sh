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
JOBS=$(nproc)

# The tests that start threads of their own or of the layer (file stream workers, owner threads,
# thread message queues, timers, cross-thread and cross-process locks), by executable name, and
# those that run the built program, whose own file stream workers then run under the sanitizer
# too. A new threaded test area joins here.
THREADED_TESTS=(
  app_message_loop app_run app_startup
  bridge_call_flash bridge_call_router
  container_flash_container container_whole_road
  e2e_bad_movies e2e_demo e2e_file_streams
  filestream_file_actions filestream_file_stream_service filestream_faults
  platform_messages platform_process platform_script_movie platform_shell_execute platform_sync
  platform_timers platform_url_cache platform_windows
  services_faults services_update_run
)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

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
  echo "== ThreadSanitizer: the threaded tests"
  configure tsan
  local dir="$NUBO_ROOT/build-tsan" targets=() name known
  # Only the areas that exist in this tree: a folder whose tests are still to come is skipped.
  known=$(ninja -C "$dir" -t targets all)
  for name in "${THREADED_TESTS[@]}"; do
    if grep -q "^$name:" <<<"$known"; then targets+=("$name"); fi
  done
  cmake --build "$dir" -j "$JOBS" --target "${targets[@]}" nubo_soak nubo-wscript nubocontainer
  local labels
  labels=$(IFS='|'; echo "${targets[*]}")
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" -L "^($labels)\$")
  echo "== soak under ThreadSanitizer"
  "$dir/soak/nubo_soak" "$@"
}

case $which in
  asan) run_asan "$@" ;;
  tsan) run_tsan "$@" ;;
  all) run_asan "$@"; run_tsan "$@" ;;
  *) echo "usage: $0 [asan|tsan|all] [soak args...]" >&2; exit 2 ;;
esac
