#!/usr/bin/env bash
# Sets up, builds, and runs the shell on its demo movie on the headless desktop: ./scripts/run.sh
# The program's own settings pass through (NUBO_WINDOW_TRACE, NUBO_DESKTOP, NUBO_URLCACHE_DIR ...).
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}"
BUILD=${NUBO_BUILD_DIR:-$NUBO_ROOT/build}
nubo_configure_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo

APP_DIR="$BUILD/bin"
for needed in nubocontainer flashModules/Kestrel.swf; do
  if [ ! -e "$APP_DIR/$needed" ]; then
    echo "The build left no $APP_DIR/$needed" >&2
    exit 1
  fi
done

# Started from its application folder, so the file the demo writes (kestrel-demo.txt) lands there.
echo "Running $APP_DIR/nubocontainer on its demo movie, flashModules/Kestrel.swf:"
cd "$APP_DIR"
status=0
timeout 120 ./nubocontainer || status=$?
if [ "$status" -eq 124 ]; then
  echo "nubocontainer did not end within 120 seconds." >&2
else
  echo "nubocontainer ended with exit code $status."
fi
exit "$status"
