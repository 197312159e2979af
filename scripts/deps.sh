#!/usr/bin/env bash
# Installs the Debian packages the project needs that are missing. Sourced by the other scripts.
# usage: nubo_deps <package>...   (installs only what dpkg does not already have)
nubo_deps() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them first:  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  if [ -z "${NUBO_APT_UPDATED:-}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq || { echo "apt-get update failed" >&2; exit 1; }
    export NUBO_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "apt-get install failed for: ${missing[*]}" >&2; exit 1; }
}

# Parallel jobs of every build and test run; the machine's processors unless NUBO_JOBS says.
NUBO_JOBS=${NUBO_JOBS:-$(nproc)}
export NUBO_JOBS

# The reference renderer the canvas tests and benchmark compare with: @napi-rs/canvas from npm,
# installed once into <build-dir>/reference.
NUBO_REFERENCE_RENDERER="@napi-rs/canvas@1.2.1"
nubo_reference_renderer() {
  local dir=$1/reference
  [ -d "$dir/node_modules/@napi-rs/canvas" ] && return 0
  command -v node >/dev/null || nubo_deps nodejs
  command -v npm >/dev/null || nubo_deps npm
  mkdir -p "$dir"
  echo "Installing the reference renderer $NUBO_REFERENCE_RENDERER into $dir"
  (cd "$dir" && npm install --no-audit --no-fund --no-save --loglevel=error "$NUBO_REFERENCE_RENDERER" >/dev/null) ||
    { echo "npm could not install $NUBO_REFERENCE_RENDERER" >&2; exit 1; }
}

# What every build needs.
# Pictures and text need cairo, pango and fonts (DejaVu, and a CJK face for the About box); SDL2
# puts the windows on a person's desktop.
NUBO_BASE_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsqlite3-dev duktape-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-wqy-microhei libsdl2-dev)

# What the Windows build and its run under Wine need on top (scripts/test-windows.sh).
NUBO_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 xvfb openbox x11-utils)

# The display suite: a private X server with a window manager, a hand, eyes and screenshots.
NUBO_DISPLAY_PACKAGES=(xvfb openbox xdotool x11-utils imagemagick libsdl2-dev)

# nubo_configure_build <build-dir> [cmake args...]: configure (warnings as errors), then build
# incrementally. Configuring an existing build folder again only applies the arguments.
nubo_configure_build() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$NUBO_ROOT" -B "$dir" -DNUBO_WERROR=ON "$@" >/dev/null || exit 1
  else
    cmake -S "$NUBO_ROOT" -B "$dir" -G Ninja -DNUBO_WERROR=ON "$@" >/dev/null || exit 1
  fi
  cmake --build "$dir" -j "$NUBO_JOBS" || exit 1
}
