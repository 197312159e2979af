#!/usr/bin/env bash
# The display suite: the shell on a real X server through its SDL display, used by xdotool as a
# person would, checked with what the window manager sees (xwininfo, xprop) and screenshots of
# the root window. Follows the demo's input script (movies/Kestrel.input) step by step.
#   tests/display/run.sh <build-dir>
# Needs Xvfb, Openbox, xdotool, x11-utils and imagemagick (scripts/test.sh installs them).
set -uo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
WORK=$BUILD/display-suite
rm -rf "$WORK"
mkdir -p "$WORK"
source "$NUBO_ROOT/scripts/x11.sh"

APP_PID=""
stop_everything() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  nubo_stop_x11
}
trap stop_everything EXIT

failures=0
check() {  # check <what> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    failures=$((failures + 1))
  fi
}

# The application folder, copied so that its files (demo.png, the demo file) stay in this suite.
copy_app() {
  rm -rf "$1"
  mkdir -p "$1"
  cp -r "$BUILD/bin/." "$1/"
}

# The headless run of the demo's input script gives the picture the real display must match.
copy_app "$WORK/headless"
(cd "$WORK/headless" && NUBO_DISPLAY=headless NUBO_INPUT="$NUBO_ROOT/movies/Kestrel.input" timeout 120 \
  ./nubocontainer >"$WORK/headless.log" 2>&1)
[ -f "$WORK/headless/demo.png" ] || { echo "The headless demo left no demo.png" >&2; exit 1; }

echo "Choosing the display"
# The demo's Close button, at the right end of its title bar.
printf 'wait 300\nclick 1317 262\n' >"$WORK/quit.input"
run_choice() {  # run_choice <log> <env...>: the program's exit code; its standard error in the log
  local log=$1
  shift
  (cd "$WORK/headless" && env "$@" NUBO_INPUT="$WORK/quit.input" timeout 60 ./nubocontainer >/dev/null 2>"$log")
}
run_choice "$WORK/sdl-missing.err" NUBO_DISPLAY=sdl DISPLAY=:9999 WAYLAND_DISPLAY=
code=$?
check "NUBO_DISPLAY=sdl without a server ends with exit code 1 (was $code)" test "$code" -eq 1
check "and one line naming the display: $(head -n1 "$WORK/sdl-missing.err")" \
  test "$(wc -l <"$WORK/sdl-missing.err")" -eq 1 -a -n "$(grep -F ':9999' "$WORK/sdl-missing.err")"
run_choice "$WORK/default-missing.err" -u NUBO_DISPLAY DISPLAY=:9999 WAYLAND_DISPLAY=
code=$?
check "by default a display that cannot open falls back to headless (exit code $code)" test "$code" -eq 0
check "and says so in one line: $(head -n1 "$WORK/default-missing.err")" \
  test "$(grep -c 'headless' "$WORK/default-missing.err")" -eq 1
run_choice "$WORK/bad-choice.err" NUBO_DISPLAY=x11
code=$?
check "an unknown NUBO_DISPLAY ends with exit code 1 (was $code)" test "$code" -eq 1

nubo_start_x11 "$WORK/x11" || exit 1
echo "Display suite on $DISPLAY ($(xprop -root _NET_WORKAREA | sed 's/.*= //'))"

copy_app "$WORK/real"
LOG=$WORK/real.log
TRACE=$WORK/real.trace
(cd "$WORK/real" && exec env NUBO_DISPLAY=sdl NUBO_INPUT= NUBO_WINDOW_TRACE="$TRACE" ./nubocontainer) >"$LOG" 2>&1 &
APP_PID=$!

# wait_for <seconds> <command...>: true once the command succeeds. The command is run again on each
# try: what it reads must be read inside it (a "$(...)" argument is read once, before the first).
wait_for() {
  local tries=$(($1 * 20))
  shift
  local _
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
# The X window of a title (the layer's window text), or nothing.
window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
# "x y width height" of a window's client area on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
is_geometry() { [ "$(geometry "$1")" = "$2" ]; }
has_window_of() { [ -n "$(window_of "$1")" ]; }
no_window_named() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }
is_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
has_state() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }
lacks_state() { ! has_state "$@"; }
said() { grep -qF "$1" "$LOG"; }
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //'; }
is_iconic() { xprop -id "$1" WM_STATE | grep -q 'Iconic'; }
is_normal() { xprop -id "$1" WM_STATE | grep -q 'Normal'; }
click() {  # click X Y [button]
  xdotool mousemove "$1" "$2" click "${3:-1}"
}
# A click inside a window, at a place where the movie has no button: it gives the movie the keys
# back after another window had them.
click_in() {  # click_in WINDOW X Y
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

wait_for 10 said "Kestrel demo movie: started" || { echo "The shell did not start:"; cat "$LOG"; exit 1; }
wait_for 5 has_window_of NuboContainer
MAIN=$(window_of NuboContainer)
[ -n "$MAIN" ] || { echo "No NuboContainer window on the display"; cat "$LOG"; exit 1; }

echo "The main window"
check "at 560,240 800 x 600 as the layer has it" wait_for 3 is_geometry "$MAIN" "560 240 800 600"
check "no frame from the window manager" test "$(frame_extents "$MAIN")" = "0, 0, 0, 0"
sleep 0.5
import -window root "$WORK/start.png"
# The movie's title bar is dark and its panels light: its drawing is on the screen at its place.
pixel() { convert "$1" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$2+$3" info:; }
dark() { local p; p=$(pixel "$@"); IFS=, read -r r g b <<<"$p"; [ $((r + g + b)) -lt 240 ]; }
light() { local p; p=$(pixel "$@"); IFS=, read -r r g b <<<"$p"; [ $((r + g + b)) -gt 600 ]; }
check "the screenshot shows the movie's title bar at the window's top" dark "$WORK/start.png" 600 250
check "and its panels below it" light "$WORK/start.png" 600 400
check "and nothing of it outside the window" dark "$WORK/start.png" 500 200

echo "Dragging the title bar"
xdotool mousemove 760 262 mousedown 1
sleep 0.05
xdotool mousemove 800 292
sleep 0.05
xdotool mousemove 840 322
sleep 0.1
xdotool mouseup 1
check "moves the window by the pointer's displacement (80, 60)" wait_for 3 is_geometry "$MAIN" "640 300 800 600"
xdotool mousemove 900 400
sleep 0.2
check "and stops on release" is_geometry "$MAIN" "640 300 800 600"

echo "Buttons and the right button"
click 1159 424
check "the demo file is written" wait_for 3 said "Wrote"
click 1040 770 3
check "a right-click is reported with client coordinates" wait_for 3 said "Right-click reported at 400, 470."
click 1204 322
check "top-most sets the window manager's above state" wait_for 3 has_state "$MAIN" _NET_WM_STATE_ABOVE

echo "A native window"
click 1159 502
check "opens" wait_for 3 said "Opened native window 1"
NATIVE=""
find_native() {
  local w
  for w in $(xdotool search --onlyvisible --class nubocontainer 2>/dev/null); do
    [ "$w" = "$MAIN" ] && continue
    NATIVE=$w
    return 0
  done
  return 1
}
check "shows on the display" wait_for 3 find_native
if [ -n "$NATIVE" ]; then
  check "with the window manager's frame" test "$(frame_extents "$NATIVE")" != "0, 0, 0, 0"
  check "and the layer's title for it ($(xdotool getwindowname "$NATIVE"))" \
    test "$(xdotool getwindowname "$NATIVE")" = "$(grep -o '"class":"Static","title":"[^"]*"' "$TRACE" | head -n1 | sed 's/.*"title":"//; s/"$//')"
fi
sleep 0.5
# The headless demo took its picture here.
import -window root "$WORK/real.png"

[ -n "${NUBO_DISPLAY_SUITE_PAUSE:-}" ] && sleep "$NUBO_DISPLAY_SUITE_PAUSE"
echo "Maximise, full screen, off"
click 1102 322
check "maximise gives the work area" wait_for 3 is_geometry "$MAIN" "0 0 1920 1040"
click 1791 22
check "full screen gives the whole screen" wait_for 3 is_geometry "$MAIN" "0 0 1920 1080"
sleep 0.3
import -window root "$WORK/fullscreen.png"
check "above the panel: the movie is drawn in the bottom band" light "$WORK/fullscreen.png" 600 1060
click 1777 22
check "full screen off restores the exact rectangle" wait_for 3 is_geometry "$MAIN" "0 0 1920 1040"
click 1204 22
check "top-most off clears the above state" wait_for 3 lacks_state "$MAIN" _NET_WM_STATE_ABOVE

echo "Minimise and the window manager's restore"
click 1487 22
check "minimise makes the window iconic" wait_for 3 is_iconic "$MAIN"
if [ -n "$NATIVE" ]; then
  sleep 0.5
  import -window root "$WORK/uncovered.png"
  # The native window's movie, no longer under the main window: its green ground.
  green() { local p; p=$(pixel "$@"); IFS=, read -r r g b <<<"$p"; [ "$g" -gt $((r + 30)) ] && [ "$g" -gt $((b + 30)) ]; }
  check "the native window, uncovered, shows its movie again" green "$WORK/uncovered.png" 150 180
fi
check "the layer has it minimised" wait_for 3 grep -q '"event":"minimized","window":[0-9]*,"class":"NUBOCONTAINER"' "$TRACE"
xdotool windowactivate "$MAIN" 2>/dev/null
check "the window manager's restore maps it again" wait_for 3 is_normal "$MAIN"
check "the layer has it restored" wait_for 3 grep -q '"event":"restored","window":[0-9]*,"class":"NUBOCONTAINER"' "$TRACE"
check "at its rectangle again" wait_for 3 is_geometry "$MAIN" "0 0 1920 1040"
sleep 0.5
import -window root "$WORK/restored.png"
check "with its movie: the title bar" dark "$WORK/restored.png" 600 20
check "and the panels" light "$WORK/restored.png" 960 700

echo "The About box"
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key alt+question
ABOUT=""
find_about() { ABOUT=$(xdotool search --onlyvisible --name "NuboContainer$" 2>/dev/null | grep -v "^$MAIN\$" | head -n1); [ -n "$ABOUT" ]; }
check "Alt+? opens it" wait_for 3 find_about
if [ -n "$ABOUT" ]; then
  sleep 0.5
  import -window "$ABOUT" "$WORK/about.png"
  # Its texts: dark glyphs on the light dialog face, a few hundred pixels of them.
  inked=$(convert "$WORK/about.png" -colorspace gray -threshold 50% -format "%[fx:int(w*h*(1-mean))]" info:)
  check "and shows its texts ($inked dark pixels)" test "$inked" -gt 200
  xdotool key --window "$ABOUT" Return
  check "OK closes it" wait_for 3 no_window_named "关于 NuboContainer"
fi

if [ -n "$NATIVE" ]; then
  echo "The window manager closes the native window"
  xdotool windowactivate --sync "$NATIVE" 2>/dev/null
  xdotool key alt+F4
  check "it is gone" wait_for 3 is_gone "$NATIVE"
  check "the layer destroyed it" wait_for 3 grep -q '"event":"destroyed","window":[0-9]*,"class":"Static"' "$TRACE"
fi

echo "The demo's picture against the headless one"
# The main window's rectangle at the moment the headless run took demo.png (640,300 800 x 600).
convert "$WORK/real.png" -crop 800x600+640+300 +repage "$WORK/real-main.png"
convert "$WORK/headless/demo.png" -crop 800x600+640+300 +repage "$WORK/headless-main.png"
differing=$(compare -metric AE -fuzz 10% "$WORK/real-main.png" "$WORK/headless-main.png" null: 2>&1 | cut -d' ' -f1)
# Tolerance: 1% of the window's pixels may differ by more than 10% (the pointer's hover, the caret).
check "the main window matches demo.png: $differing of 480000 pixels differ" test "${differing%.*}" -le 4800

# ends_within <what> <seconds>: the shell ended by itself in time, with exit code 0.
ends_within() {
  local _
  for _ in $(seq $(($2 * 20))); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$APP_PID" 2>/dev/null; then
    echo "  FAIL  $1 (the shell still runs)"
    failures=$((failures + 1))
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  else
    wait "$APP_PID"
    local status=$?
    check "$1 with exit code 0 (was $status)" test "$status" -eq 0
  fi
  APP_PID=""
}

echo "Ctrl+Q after the About box and the window manager's close of a native window, and a click"
xdotool windowactivate --sync "$MAIN" 2>/dev/null
click_in "$MAIN" 400 500
xdotool key ctrl+q
ends_within "Ctrl+Q ends the shell" 5

# start_app <name> [movie]: the shell in an application folder of its own, on the demo or the movie.
start_app() {
  copy_app "$WORK/$1"
  [ -n "${2:-}" ] && cp "$2" "$WORK/$1/flashModules/Kestrel.swf"
  LOG=$WORK/$1.log
  TRACE=$WORK/$1.trace
  (cd "$WORK/$1" && exec env NUBO_DISPLAY=sdl NUBO_INPUT= NUBO_WINDOW_TRACE="$TRACE" ./nubocontainer) >"$LOG" 2>&1 &
  APP_PID=$!
}

echo "Ctrl+Q right after start, before any click"
start_app quick
wait_for 10 said "Kestrel demo movie: started" && wait_for 5 has_window_of NuboContainer
MAIN=$(window_of NuboContainer)
check "the window manager gave the new window the keyboard" wait_for 3 is_active "$MAIN"
xdotool key ctrl+q
ends_within "Ctrl+Q ends the shell" 5

echo "The movie's calls for a native window the window manager closed"
start_app later "$NUBO_ROOT/tests/display/later_calls.js"
check "the movie opened a native window with its movie" wait_for 10 said 'opened: open="true" load="true"'
wait_for 5 has_window_of NuboContainer
MAIN=$(window_of NuboContainer)
NATIVE=""
check "it shows on the display" wait_for 3 find_native
if [ -n "$NATIVE" ]; then
  xdotool windowactivate --sync "$NATIVE" 2>/dev/null
  xdotool key alt+F4
  check "the window manager's close removes it" wait_for 3 is_gone "$NATIVE"
  check "the layer destroyed it" wait_for 3 grep -q '"event":"destroyed","window":[0-9]*,"class":"Static"' "$TRACE"
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  click_in "$MAIN" 200 150
  xdotool key l
  check "its later calls answer the empty text" wait_for 3 said 'later: load="" close=""'
fi

echo "The window manager closes the main window"
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key alt+F4
ends_within "the window manager's close ends the shell" 5

echo "Display suite: $failures failed (pictures in $WORK)"
[ "$failures" -eq 0 ]
