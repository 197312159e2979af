#!/usr/bin/env bash
# Builds and runs every test: ./scripts/test.sh [ctest args...]
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" "${NUBO_DISPLAY_PACKAGES[@]}"
BUILD=${NUBO_BUILD_DIR:-$NUBO_ROOT/build}
nubo_configure_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
nubo_reference_renderer "$BUILD"
cd "$BUILD"
# Unit tests never open windows on a developer's desktop.
NUBO_DISPLAY=headless ctest --output-on-failure -j "$NUBO_JOBS" "$@"
# The display suite: the shell on its own X server through its SDL display.
bash "$NUBO_ROOT/tests/display/run.sh" "$BUILD" 2>"$BUILD/display-suite.stderr"
