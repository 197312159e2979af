// One input event for the movie, in the HTML names a movie author expects: "mousedown",
// "mouseup", "mousemove", "click", "dblclick", "wheel", "mouseleave", "contextmenu", "keydown",
// "keyup", "focus", "blur", "resize". Coordinates are the stage's (the control window's client
// area). Key and code are the HTML names, static text. Layer-internal.
#pragma once

namespace nubo::player {

struct StageEvent {
  const char* type = "";
  int x = 0, y = 0;
  int button = 0;   // 0 left, 1 middle, 2 right
  int buttons = 0;  // 1 left, 2 right, 4 middle
  bool shiftKey = false, ctrlKey = false, altKey = false;
  double deltaX = 0, deltaY = 0;
  const char* key = "";
  const char* code = "";
  bool repeat = false;
};

}  // namespace nubo::player
