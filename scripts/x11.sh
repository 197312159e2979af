#!/usr/bin/env bash
# A private X server for the display tests, sourced by the scripts that need one:
#   nubo_start_x11 <state-dir>
# starts Xvfb (one 1920 x 1080 screen, on a free display number it picks itself, no TCP) and
# Openbox with its own configuration keeping a 40-pixel margin at the bottom, so the work area
# is 1920 x 1040 as on the headless desktop; exports DISPLAY. Both are stopped when the sourcing
# shell exits (the EXIT trap calls nubo_stop_x11; a caller with its own trap calls it there).
NUBO_XVFB_PID="" NUBO_OPENBOX_PID=""

# Safe under set -e: a server that is gone already, or the status of one killed, fails nothing.
nubo_stop_x11() {
  local pid
  for pid in $NUBO_OPENBOX_PID $NUBO_XVFB_PID; do kill "$pid" 2>/dev/null || true; done
  for pid in $NUBO_OPENBOX_PID $NUBO_XVFB_PID; do wait "$pid" 2>/dev/null || true; done
  NUBO_XVFB_PID="" NUBO_OPENBOX_PID=""
  return 0
}

# A start that fails (now and then Openbox cannot open a display that Xvfb has just named, on a
# loaded machine) is stopped and made again, up to three times.
nubo_start_x11() {
  local attempt
  for attempt in 1 2 3; do
    nubo_try_start_x11 "$1" && return 0
    nubo_stop_x11
    [ "$attempt" -lt 3 ] && echo "Starting the X server again (attempt $((attempt + 1)) of 3)" >&2
  done
  return 1
}

nubo_try_start_x11() {
  local dir=$1
  mkdir -p "$dir"
  local display_file="$dir/display"
  : >"$display_file"
  trap nubo_stop_x11 EXIT
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >"$dir/xvfb.log" 2>&1 &
  NUBO_XVFB_PID=$!
  local _
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Xvfb did not start (see $dir/xvfb.log)" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$display_file")"
  unset WAYLAND_DISPLAY
  cat >"$dir/openbox-rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>40</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <!-- Without bindings for the client area, Openbox swallows the click that focuses a window. -->
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
XML
  openbox --config-file "$dir/openbox-rc.xml" >"$dir/openbox.log" 2>&1 &
  NUBO_OPENBOX_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q '0, 0, 1920, 1040' && return 0
    sleep 0.1
  done
  echo "Openbox did not set the work area (see $dir/openbox.log)" >&2
  return 1
}
