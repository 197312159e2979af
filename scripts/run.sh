#!/usr/bin/env bash
# Sets up, builds, and runs the shell on its demo movie: in a window when a desktop is there, else
# on the headless desktop driven by its input script: ./scripts/run.sh
# The program's own settings pass through (NUBO_WINDOW_TRACE, NUBO_DESKTOP, NUBO_URLCACHE_DIR ...).
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}"
BUILD=${NUBO_BUILD_DIR:-$NUBO_ROOT/build}
nubo_configure_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo

APP_DIR="$BUILD/bin"
for needed in nubocontainer flashModules/Kestrel.swf flashModules/Sketch.swf; do
  if [ ! -e "$APP_DIR/$needed" ]; then
    echo "The build left no $APP_DIR/$needed" >&2
    exit 1
  fi
done

# Started from its application folder, so the file the demo writes (kestrel-demo.txt) and the
# picture its input script takes (demo.png) land there.
# With a desktop (DISPLAY or WAYLAND_DISPLAY set, NUBO_DISPLAY not "headless") the demo shows in a
# window and the person uses and closes it; NUBO_INPUT may still name a script to drive it.
# Without one it runs on the headless desktop, driven by its input script (movies/Kestrel.input):
# it drags the window, clicks the buttons, right-clicks, opens a native window and closes the
# shell. NUBO_INPUT names another script; an empty one runs none.
on_desktop=""
if [ "${NUBO_DISPLAY:-}" = sdl ] || { [ -z "${NUBO_DISPLAY:-}" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; }; then
  on_desktop=1
fi
if [ -n "$on_desktop" ]; then
  INPUT=${NUBO_INPUT-}
  LIMIT=0  # the person closes it
  echo "Running $APP_DIR/nubocontainer on its demo movie, flashModules/Kestrel.swf, in a window on ${WAYLAND_DISPLAY:-${DISPLAY:-the desktop}}${INPUT:+, driven by $INPUT}; close it to end:"
else
  INPUT=${NUBO_INPUT-$NUBO_ROOT/movies/Kestrel.input}
  LIMIT=120
  echo "Running $APP_DIR/nubocontainer on its demo movie, flashModules/Kestrel.swf${INPUT:+, driven by $INPUT}:"
fi
cd "$APP_DIR"
rm -f demo.png
status=0
NUBO_INPUT=$INPUT timeout "$LIMIT" ./nubocontainer || status=$?
if [ "$status" -eq 124 ]; then
  echo "nubocontainer did not end within $LIMIT seconds." >&2
else
  echo "nubocontainer ended with exit code $status."
fi
[ -f demo.png ] && echo "The screen as the demo left it: $APP_DIR/demo.png"
exit "$status"
