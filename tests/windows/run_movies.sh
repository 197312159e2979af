#!/usr/bin/env bash
# The Windows build end to end under Wine: each case makes an application folder of its own (the
# program and a movie as flashModules/Kestrel.swf), runs the program there and compares what the
# movie traced, the exit code and the files it left with what the case expects.
# Run by scripts/test-windows.sh, which sets up Wine and the X server: run_movies.sh <build-dir>
set -uo pipefail
BUILD=$1
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINE:?}"
ROOT=$BUILD/e2e
rm -rf "$ROOT"
mkdir -p "$ROOT"
failures=0
cases=0

fail() {
  echo "  FAILED: $*"
  failures=$((failures + 1))
}

# new_app <name> <movie file>: the folder of one case, in $APP.
new_app() {
  APP=$ROOT/$1
  mkdir -p "$APP/flashModules"
  cp "$BUILD/bin/nubocontainer.exe" "$APP/"
  cp "$2" "$APP/flashModules/Kestrel.swf"
}

# run_app [seconds]: runs the program in $APP; its output in $APP/out.txt and err.txt, the exit
# code in $CODE (124 when it had to be stopped).
run_app() {
  (cd "$APP" && timeout "${1:-90}" "$WINE" nubocontainer.exe >out.txt 2>err.txt)
  CODE=$?
  tr -d '\r' <"$APP/out.txt" >"$APP/out.lines"
}

# expect_lines <file of expected lines>: the output, line by line; an expected line that starts
# with "~" is an extended regular expression for the whole line.
expect_lines() {
  local expected=$1 n=0 want got
  local -a outs
  mapfile -t outs <"$APP/out.lines"
  while IFS= read -r want || [ -n "$want" ]; do
    got=${outs[$n]-<no line>}
    if [[ $want == "~"* ]]; then
      [[ $got =~ ^${want:1}$ ]] || { fail "line $((n + 1)): '$got' does not match '${want:1}'"; return; }
    elif [ "$got" != "$want" ]; then
      fail "line $((n + 1)): '$got', expected '$want'"
      return
    fi
    n=$((n + 1))
  done <"$expected"
  [ ${#outs[@]} -eq "$n" ] || fail "${#outs[@]} lines traced, expected $n"
}

begin() {
  cases=$((cases + 1))
  echo "[$cases] $*"
}

# The hardware addresses of this machine's interfaces, the ones the platform's adapter list may
# name (in the movie's form, aa-bb-...).
ADDRESSES=$(cat /sys/class/net/*/address 2>/dev/null | grep -v '^00:00:00:00:00:00$' | tr ':' '-' | paste -sd'|')
ADDRESS_RE="(${ADDRESSES:-none})"

demo_expected() {
  local cache_line=$1
  cat <<LINES
Kestrel demo movie: started.
~Start-up parameters: window 1920 x 1080, screen 1920 x 1080, adapter $ADDRESS_RE, system "Microsoft Windows 7"\\.
The stage is 1920 x 1080.
Published the reply functions for the file streams.
Told the shell that the movie is ready.
~Network adapter address: $ADDRESS_RE\\.
Opening kestrel-demo.txt for writing.
The file is open.
Wrote 68 bytes to the file.
The file is closed.
$cache_line
Resizing the window to 800 x 600 and centring it on the screen.
The stage is now 800 x 600.
Opened a native window.
Closed the native window.
All steps done: closing the shell.
LINES
}

begin "the demo movie travels every step and ends with exit code 0"
new_app demo "$BUILD/bin/flashModules/Kestrel.swf"
run_app
[ "$CODE" -eq 0 ] || fail "exit code $CODE: $(head -c 400 "$APP/err.txt")"
demo_expected "The URL cache has no entry for http://kestrel.example/update/Kestrel.swf." >"$APP/expected"
expect_lines "$APP/expected"
[ "$(wc -c <"$APP/kestrel-demo.txt" 2>/dev/null)" = 68 ] || fail "kestrel-demo.txt does not hold the 68 bytes written"

begin "the demo finds the entry that the cache tool added through WinINet"
new_app demo-cached "$BUILD/bin/flashModules/Kestrel.swf"
printf "trace('a newer movie');" >"$APP/download.swf"
(cd "$APP" && "$WINE" "$BUILD/bin/nubo-urlcache.exe" add http://kestrel.example/update/Kestrel.swf download.swf) ||
  fail "nubo-urlcache add failed"
run_app
[ "$CODE" -eq 0 ] || fail "exit code $CODE"
demo_expected "The URL cache holds http://kestrel.example/update/Kestrel.swf." >"$APP/expected"
expect_lines "$APP/expected"
(cd "$APP" && "$WINE" "$BUILD/bin/nubo-urlcache.exe" remove http://kestrel.example/update/Kestrel.swf) ||
  fail "nubo-urlcache remove failed"

begin "a movie that closes the shell at once"
new_app close "$SOURCE/tests/e2e/movies/close_at_once.js"
run_app
[ "$CODE" -eq 0 ] || fail "exit code $CODE"
printf 'closing\n' >"$APP/expected"
expect_lines "$APP/expected"

begin "a compiled movie is refused and the shell keeps its empty window"
new_app binary "$SOURCE/tests/e2e/movies/close_at_once.js"
printf 'FWS\x0a\x00\x00\x00' >"$APP/flashModules/Kestrel.swf"
run_app 15
[ "$CODE" -eq 124 ] || fail "exit code $CODE, expected the shell to keep running until stopped"
[ ! -s "$APP/out.lines" ] || fail "a refused movie traced: $(head -c 200 "$APP/out.lines")"

begin "the stage has no drawing context in this build; the rest of the stage API is there"
printf '%s\n' 'trace(stage.getContext("2d") === null ? "no context" : "a context");' \
  'trace(typeof stage.addEventListener + " " + typeof requestAnimationFrame);' \
  'trace("stage " + stage.width + " x " + stage.height);' 'ExternalInterface.call("Close");' >"$ROOT/stage.js"
new_app stage "$ROOT/stage.js"
run_app
[ "$CODE" -eq 0 ] || fail "exit code $CODE: $(head -c 400 "$APP/err.txt")"
printf '%s\n' "no context" "function function" "stage 1920 x 1080" >"$APP/expected"
expect_lines "$APP/expected"

echo "$cases movie cases, $failures failed."
[ "$failures" -eq 0 ]
