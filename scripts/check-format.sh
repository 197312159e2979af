#!/usr/bin/env bash
# Fails when a C or C++ file of ours is not in the tree's .clang-format look: ./scripts/check-format.sh
# ./scripts/check-format.sh --fix rewrites them instead. The engine's generated source is not ours.
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps clang-format
cd "$NUBO_ROOT"
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v -E '(/generated/|duktape)')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
