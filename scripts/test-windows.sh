#!/usr/bin/env bash
# Builds the shell, the player (nubo-player.dll) and the URL-cache tool for Windows with mingw-w64
# into build-windows/, and runs them and the Windows tests under Wine: a private prefix inside the
# build folder, a private X server (1920 x 1080, Openbox keeping a 40-pixel bottom margin, so the
# work area is 1920 x 1040). Everything it starts is stopped when it ends.
#   ./scripts/test-windows.sh [ctest args...]
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}" "${NUBO_WINDOWS_PACKAGES[@]}"
BUILD=${NUBO_WINDOWS_BUILD_DIR:-$NUBO_ROOT/build-windows}
JOBS=${NUBO_JOBS:-$(nproc)}
SECONDS=0

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$NUBO_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$NUBO_ROOT/cmake/mingw-w64-x86_64.cmake" -DNUBO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS"
echo "Windows build done after ${SECONDS}s."

WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINE WINESERVER
export WINEPREFIX=$BUILD/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would want the network.
export WINEDLLOVERRIDES="mscoree,mshtml="

XVFB_PID="" OPENBOX_PID=""
stop_all() {
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "$OPENBOX_PID" ] && kill "$OPENBOX_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_all EXIT

# The X server picks a free display number and writes it to the file.
mkdir -p "$BUILD/x11"
display_file="$BUILD/x11/display"
: >"$display_file"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >"$BUILD/x11/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start (see $BUILD/x11/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
cat >"$BUILD/x11/openbox-rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>40</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
openbox --config-file "$BUILD/x11/openbox-rc.xml" >"$BUILD/x11/openbox.log" 2>&1 &
OPENBOX_PID=$!
for _ in $(seq 100); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q '1920, 1040' && break
  sleep 0.1
done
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
bash "$NUBO_ROOT/tests/windows/run_movies.sh" "$BUILD" "$LINUX_BIN"
if [ -f "$BUILD/CTestTestfile.cmake" ]; then
  (cd "$BUILD" && ctest --output-on-failure -j "$JOBS" "$@")
fi
echo "Windows tests done after ${SECONDS}s."
