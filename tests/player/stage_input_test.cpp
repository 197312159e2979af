// The control window's messages as the movie's events: sequences as arrays.
#include "platform/player/stage_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace nubo::player {
namespace {

// One window message as the test feeds it to the translator. A row that leaves out keys means no
// modifier is held. The flags stand in the order shift, ctrl, alt, as the expected lines show:
// {false, true, false} ends in "ctrl".
struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  KeyModifiers keys{};
};

// The casts keep the low 16 bits, so a negative coordinate fits its half of the LPARAM: -5 is
// stored as 0xFFFB and has to be read back as a signed value.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Each event as "type button buttons x,y" (mouse) or "type key code" (keys).
std::vector<std::string> EventsOf(const std::vector<Message>& messages) {
  // One translator serves the whole sequence, since the held buttons and a double-click depend on
  // earlier messages. A new one for each call keeps rows from affecting each other.
  StageInput input;
  std::vector<std::string> out;
  for (const Message& m : messages) {
    const StageEvents events = input.Translate(m.message, m.wParam, m.lParam, m.keys);
    // A message may give no event, as WM_PAINT does, or several: the second WM_LBUTTONUP of a
    // double-click gives mouseup, click and dblclick, in that order.
    for (int i = 0; i < events.count; ++i) {
      const StageEvent& e = events.items[i];
      std::string line = e.type;
      if (line.rfind("key", 0) == 0) {
        line += std::string(" ") + e.key + " " + e.code + (e.repeat ? " repeat" : "");
      } else if (line != "focus" && line != "blur") {
        // The two numbers use different codes. button names the one that changed (left 0, middle
        // 1, right 2), while buttons is a mask of those still down (left 1, right 2, middle 4).
        // Pressing right while left is held therefore reads "2 3".
        line += " " + std::to_string(e.button) + " " + std::to_string(e.buttons) + " " + std::to_string(e.x) + "," +
                std::to_string(e.y);
        // The wheel distance is written only when it isn't zero, and without its fraction.
        if (e.deltaY != 0) line += " dy=" + std::to_string(static_cast<int>(e.deltaY));
      }
      if (e.shiftKey) line += " shift";
      if (e.ctrlKey) line += " ctrl";
      if (e.altKey) line += " alt";
      out.push_back(line);
    }
  }
  return out;
}

// A named row: the messages in order and the complete list of lines they must produce, so an extra
// event fails as surely as a missing one.
struct Sequence {
  const char* name;
  std::vector<Message> messages;
  std::vector<std::string> events;
};

TEST(StageInput, MessageSequencesGiveTheEventsABrowserFires) {
  // Some expected lines look odd but are exact. Space has a blank as its key, so three spaces
  // stand before its code, and 0xE5 has an empty code, so its line ends in a space. Bit 30 of a
  // key's LPARAM marks a repeat. A wheel delta of -120 becomes 100, and 240 becomes -200.
  const std::vector<Sequence> sequences = {
      {"a left click",
       {{WM_MOUSEMOVE, 0, At(5, 6)}, {WM_LBUTTONDOWN, MK_LBUTTON, At(5, 6)}, {WM_LBUTTONUP, 0, At(5, 6)}},
       {"mousemove 0 0 5,6", "mousedown 0 1 5,6", "mouseup 0 0 5,6", "click 0 0 5,6"}},
      {"a double-click: DOWN UP DBLCLK UP",
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)},
        {WM_LBUTTONUP, 0, At(1, 1)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, At(1, 1)},
        {WM_LBUTTONUP, 0, At(1, 1)}},
       {"mousedown 0 1 1,1", "mouseup 0 0 1,1", "click 0 0 1,1", "mousedown 0 1 1,1", "mouseup 0 0 1,1",
        "click 0 0 1,1", "dblclick 0 0 1,1"}},
      {"a right click ends with contextmenu and gives no click",
       {{WM_RBUTTONDOWN, MK_RBUTTON, At(9, 8)}, {WM_RBUTTONUP, 0, At(9, 8)}},
       {"mousedown 2 2 9,8", "mouseup 2 0 9,8", "contextmenu 2 0 9,8"}},
      {"the middle button",
       {{WM_MBUTTONDOWN, MK_MBUTTON, At(0, 0)}, {WM_MBUTTONUP, 0, At(0, 0)}},
       {"mousedown 1 4 0,0", "mouseup 1 0 0,0"}},
      {"a drag with the button held, released outside (captured: negative coordinates)",
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10)},
        {WM_MOUSEMOVE, MK_LBUTTON, At(-5, 3)},
        {WM_LBUTTONUP, 0, At(-20, -7)}},
       {"mousedown 0 1 10,10", "mousemove 0 1 -5,3", "mouseup 0 0 -20,-7", "click 0 0 -20,-7"}},
      {"two buttons: releasing one keeps the other in buttons",
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(1, 2)},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, At(1, 2)},
        {WM_LBUTTONUP, MK_RBUTTON, At(1, 2)},
        {WM_RBUTTONUP, 0, At(1, 2)}},
       {"mousedown 0 1 1,2", "mousedown 2 3 1,2", "mouseup 0 2 1,2", "click 0 2 1,2", "mouseup 2 0 1,2",
        "contextmenu 2 0 1,2"}},
      {"modifiers of a click come from the message, Alt from the key state",
       {{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, At(2, 2), {false, false, true}}},
       {"mousedown 0 1 2,2 shift ctrl alt"}},
      {"the wheel: one notch towards the user scrolls down 100",
       {{WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, static_cast<WORD>(-120))), At(4, 4)},
        {WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, 240)), At(4, 4)}},
       {"wheel 0 0 4,4 dy=100", "wheel 0 0 4,4 dy=-200"}},
      {"keys with modifiers and a repeat",
       {{WM_KEYDOWN, 'A', 0, {true, false, false}},
        {WM_KEYDOWN, 'A', LPARAM{1} << 30, {true, false, false}},
        {WM_KEYUP, 'A', 0},
        {WM_KEYDOWN, '7', 0, {false, true, false}},
        {WM_SYSKEYDOWN, VK_F4, 0, {false, false, true}},
        {WM_KEYDOWN, VK_RETURN, 0},
        {WM_KEYDOWN, VK_SPACE, 0},
        {WM_KEYDOWN, VK_LEFT, 0},
        {WM_KEYDOWN, VK_SHIFT, 0, {true, false, false}},
        {WM_KEYDOWN, 0xE5, 0}},
       {"keydown A KeyA shift", "keydown A KeyA repeat shift", "keyup a KeyA", "keydown 7 Digit7 ctrl",
        "keydown F4 F4 alt", "keydown Enter Enter", "keydown   Space", "keydown ArrowLeft ArrowLeft",
        "keydown Shift ShiftLeft shift", "keydown Unidentified "}},
      {"focus and the leave notice",
       {{WM_SETFOCUS, 0, 0}, {WM_MOUSELEAVE, 0, 0}, {WM_KILLFOCUS, 0, 0}, {WM_PAINT, 0, 0}},
       {"focus", "mouseleave 0 0 0,0", "blur"}},
  };
  // The name tells which row failed, and EXPECT lets the remaining rows run.
  for (const Sequence& s : sequences) EXPECT_EQ(EventsOf(s.messages), s.events) << s.name;
}

// The held state has to last until the final button is up: left down, right down and left up still
// leave the right one held, and only its release ends it.
TEST(StageInput, ButtonsHeldFollowsThePressesAndReleases) {
  StageInput input;
  input.Translate(WM_LBUTTONDOWN, MK_LBUTTON, 0, {});
  EXPECT_TRUE(input.ButtonsHeld());
  input.Translate(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0, {});
  input.Translate(WM_LBUTTONUP, MK_RBUTTON, 0, {});
  EXPECT_TRUE(input.ButtonsHeld());
  input.Translate(WM_RBUTTONUP, 0, 0, {});
  EXPECT_FALSE(input.ButtonsHeld());
}

}  // namespace
}  // namespace nubo::player
