// The control window's mouse and keyboard messages as the movie's HTML-like events.
//
// One message gives up to three events, in the order a browser fires them: a left release gives
// "mouseup" then "click" (then "dblclick" when it ends a double-click), a right release gives
// "mouseup" then "contextmenu". Windows reports a double-click as DOWN, UP, DBLCLK, UP: the
// DBLCLK is the second "mousedown". Coordinates are client coordinates (a wheel message's screen
// position is turned into them by the caller); while the mouse is captured they may lie outside
// the window, negative included. Layer-internal.
#pragma once

#include "platform/player/stage_event.h"
#include "platform/win32/base.h"

namespace nubo::player {

struct StageEvents {
  StageEvent items[3];
  int count = 0;
};

// The state of the modifier keys when the message came (GetKeyState).
struct KeyModifiers {
  bool shift = false, ctrl = false, alt = false;
};

class StageInput {
 public:
  StageEvents Translate(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers keys);
  // Whether any mouse button is still held after the last message (the capture is kept while so).
  bool ButtonsHeld() const { return held_ != 0; }

 private:
  int held_ = 0;  // buttons bitmask as the events carry it
  bool doubleClick_ = false;
};

// The HTML key and code of a virtual key ("a"/"KeyA", "Enter"/"Enter", " "/"Space"...); an
// unknown key is "Unidentified" with an empty code.
void KeyNames(WPARAM virtualKey, bool shift, const char** key, const char** code);

}  // namespace nubo::player
