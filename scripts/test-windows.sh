#!/usr/bin/env bash
# Builds the shell, the player (nubo-player.dll) and the URL-cache tool for Windows with mingw-w64
# into build-windows/, and runs them and the Windows tests under Wine: a private prefix inside the
# build folder, a private X server (1920 x 1080, Openbox keeping a 40-pixel bottom margin, so the
# work area is 1920 x 1040). Everything it starts is stopped when it ends.
#   ./scripts/test-windows.sh [gtest filter for the layer's tests]
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" "${NUBO_WINDOWS_PACKAGES[@]}"
BUILD=${NUBO_WINDOWS_BUILD_DIR:-$NUBO_ROOT/build-windows}
JOBS=${NUBO_JOBS:-$(nproc)}
SECONDS=0

# The layer's tests are built too, with GoogleTest from the source Debian ships.
nubo_deps googletest
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$NUBO_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$NUBO_ROOT/cmake/mingw-w64-x86_64.cmake" -DNUBO_BUILD_TESTS=OFF \
    -DNUBO_WINDOWS_TESTS=ON >/dev/null
else
  cmake -S "$NUBO_ROOT" -B "$BUILD" -DNUBO_WINDOWS_TESTS=ON >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS"
echo "Windows build done after ${SECONDS}s."

WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINE WINESERVER
export WINEPREFIX=$BUILD/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would want the network. No
# debugger either: a program that faults ends at once instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

source "$NUBO_ROOT/scripts/x11.sh"
# Stopping is best effort and keeps the script's own exit status.
stop_all() {
  set +e
  "$WINESERVER" -k 2>/dev/null
  nubo_stop_x11
}
# The display suite's X server: Xvfb 1920 x 1080 with Openbox keeping the 40-pixel bottom margin.
nubo_start_x11 "$BUILD/x11" || exit 1
trap stop_all EXIT
echo "X server $DISPLAY: $(xprop -root _NET_WORKAREA 2>/dev/null || echo 'no work area')"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  started=$SECONDS
  "$WINE" wineboot -i >"$BUILD/x11/wineboot.log" 2>&1
  # The version the movies expect the platform to report.
  "$WINE" winecfg /v win7 >>"$BUILD/x11/wineboot.log" 2>&1
  "$WINESERVER" -w
  echo "Wine prefix made in $((SECONDS - started))s."
fi
# The player is registered where it was built, as an installer would register it.
"$WINE" regsvr32 /s "$("$WINE" winepath -w "$BUILD/bin/nubo-player.dll" 2>/dev/null)"
echo "Player registered after ${SECONDS}s."

# Most movies also run on the Linux build, the one ./scripts/test.sh makes (built here if missing).
LINUX_BIN=${NUBO_LINUX_BIN_DIR:-}
if [ -z "$LINUX_BIN" ]; then
  linux_build=${NUBO_BUILD_DIR:-$NUBO_ROOT/build}
  nubo_configure_build "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  LINUX_BIN=$linux_build/bin
fi
status=0
bash "$NUBO_ROOT/tests/windows/run_movies.sh" "$BUILD" "$LINUX_BIN" || status=1
echo "Movies done after ${SECONDS}s."
bash "$NUBO_ROOT/tests/windows/run_layer_tests.sh" "$BUILD" "${1:-*}" || status=1
echo "Windows tests done after ${SECONDS}s."
exit $status
