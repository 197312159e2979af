#!/usr/bin/env bash
# Builds the shell and runs it on its demo movie, on the headless desktop: ./scripts/run.sh
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$NUBO_ROOT/scripts/deps.sh"
nubo_deps "${NUBO_BASE_PACKAGES[@]}"
BUILD=${NUBO_BUILD_DIR:-$NUBO_ROOT/build}
nubo_configure_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
EXE="$BUILD/bin/nubocontainer"
if [ ! -x "$EXE" ]; then
  echo "Built everything in $BUILD; the shell itself (bin/nubocontainer) is not part of the build yet."
  exit 0
fi
echo "Running $EXE on $BUILD/bin/flashModules/Kestrel.swf"
exec "$EXE"
