#!/usr/bin/env bash
# The layer's tests built for Windows (tests/platform), run under Wine: each program once, its
# results kept as GoogleTest's XML in <build>/layer-tests/. Every case must pass, or be skipped
# with a reason and listed by name in tests/platform/README.md. Prints one line per program and a
# summary. Run by scripts/test-windows.sh, which sets up Wine and the X server:
#   run_layer_tests.sh <windows-build-dir> [gtest filter]
set -uo pipefail
BUILD=$1
FILTER=${2:-*}
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
README=$SOURCE/tests/platform/README.md
: "${WINE:?}"
OUT=$BUILD/layer-tests
rm -rf "$OUT"
mkdir -p "$OUT"
shopt -s nullglob
programs=("$BUILD"/tests/platform_*.exe)
[ ${#programs[@]} -gt 0 ] || { echo "no layer tests in $BUILD/tests" >&2; exit 1; }

passed=0 skipped=0 failed=0 unlisted=0 broken=0
for exe in "${programs[@]}"; do
  name=$(basename "$exe" .exe)
  log=$OUT/$name.txt
  # A program of its own folder, so the temporary files of one cannot meet another's.
  (cd "$OUT" && timeout 120 "$WINE" "$exe" --gtest_filter="$FILTER" --gtest_output="xml:$name.xml" >"$log" 2>&1)
  code=$?
  tr -d '\r' <"$log" >"$log.lines"
  p=$(grep -c '^\[       OK \]' "$log.lines")
  s=$(grep -cE '^\[  SKIPPED \] [^ ]+ \(' "$log.lines")
  f=$(grep -cE '^\[  FAILED  \] [^ ]+\.[^ ]+ \(' "$log.lines")
  printf '  %-28s %3d passed, %2d skipped, %2d failed\n' "$name" "$p" "$s" "$f"
  if [ "$f" -gt 0 ] || { [ "$code" -ne 0 ] && [ "$f" -eq 0 ]; }; then
    [ "$f" -eq 0 ] && { echo "    FAILED: $name ended with $code (see $log)"; broken=$((broken + 1)); }
    grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+ \(' "$log.lines" | sed 's/^/    /'
  fi
  # A skipped case says why; the table of the README must name it.
  while IFS= read -r test; do
    grep -qF "\`$test\`" "$README" || { echo "    NOT LISTED: $test (skipped, but not in tests/platform/README.md)"; unlisted=$((unlisted + 1)); }
  done < <(sed -n 's/^\[  SKIPPED \] \([^ ]*\) (.*/\1/p' "$log.lines")
  passed=$((passed + p)) skipped=$((skipped + s)) failed=$((failed + f))
done
echo "Layer tests under Wine: $passed passed, $skipped skipped (listed), $failed failed."
[ $((failed + unlisted + broken)) -eq 0 ]
