// Input scripts: what each line means, bad lines, and a script run on the thread's loop.
#include "platform/win32/input_script.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

using desktop::MouseButton;
using desktop::ParseInputScript;
using desktop::ScriptLine;
using Kind = desktop::ScriptLine::Kind;

// Each row is parsed as a script of its own, so its single step must carry line number 1. A wheel
// step keeps its amount in y ("wheel -2" gives y = -2) and a wait keeps its milliseconds in x.
// Fields a command does not use are expected at 0, Left or empty. A key step lists its modifiers
// first, and the Shift that a character needs is added: "ctrl++" splits into Ctrl and the
// character '+', which gives Ctrl, Shift, VK_OEM_PLUS.
TEST(InputScriptParsing, EachLineBecomesOneStep) {
  struct Row {
    const char* text;
    Kind kind;
    int x, y;
    MouseButton button;
    std::vector<int> keys;
  } rows[] = {
      {"move 10 20", Kind::Move, 10, 20, MouseButton::Left, {}},
      {"  move   -5 7  ", Kind::Move, -5, 7, MouseButton::Left, {}},
      {"down", Kind::Down, 0, 0, MouseButton::Left, {}},
      {"down right", Kind::Down, 0, 0, MouseButton::Right, {}},
      {"up middle", Kind::Up, 0, 0, MouseButton::Middle, {}},
      {"click 3 4", Kind::Click, 3, 4, MouseButton::Left, {}},
      {"click 3 4 right", Kind::Click, 3, 4, MouseButton::Right, {}},
      {"wheel -2", Kind::Wheel, 0, -2, MouseButton::Left, {}},
      {"key a", Kind::Key, 0, 0, MouseButton::Left, {'A'}},
      {"key A", Kind::Key, 0, 0, MouseButton::Left, {VK_SHIFT, 'A'}},
      {"key alt+?", Kind::Key, 0, 0, MouseButton::Left, {VK_MENU, VK_SHIFT, VK_OEM_2}},
      {"key alt+shift+/", Kind::Key, 0, 0, MouseButton::Left, {VK_MENU, VK_SHIFT, VK_OEM_2}},
      {"key ctrl+s", Kind::Key, 0, 0, MouseButton::Left, {VK_CONTROL, 'S'}},
      {"key Enter", Kind::Key, 0, 0, MouseButton::Left, {VK_RETURN}},
      {"key f12", Kind::Key, 0, 0, MouseButton::Left, {VK_F12}},
      {"key shift+tab", Kind::Key, 0, 0, MouseButton::Left, {VK_SHIFT, VK_TAB}},
      {"key ctrl++", Kind::Key, 0, 0, MouseButton::Left, {VK_CONTROL, VK_SHIFT, VK_OEM_PLUS}},
      {"key shift+?", Kind::Key, 0, 0, MouseButton::Left, {VK_SHIFT, VK_OEM_2}},  // Shift once
      {"wait 250", Kind::Wait, 250, 0, MouseButton::Left, {}},
  };
  for (const Row& row : rows) {
    desktop::InputScript script = ParseInputScript(row.text);
    // The message after << is built only when the check fails, so errors[0] is not touched while
    // the list is empty.
    ASSERT_TRUE(script.errors.empty()) << row.text << ": " << script.errors[0];
    ASSERT_EQ(script.lines.size(), 1u) << row.text;
    const ScriptLine& line = script.lines[0];
    EXPECT_EQ(line.kind, row.kind) << row.text;
    EXPECT_EQ(line.line, 1) << row.text;
    // Position and button are not compared for key rows, while the keys below are compared for
    // every row, so the other commands must leave them empty.
    if (row.kind != Kind::Key) {
      EXPECT_EQ(line.x, row.x) << row.text;
      EXPECT_EQ(line.y, row.y) << row.text;
      EXPECT_EQ(line.button, row.button) << row.text;
    }
    EXPECT_EQ(line.keys, row.keys) << row.text;
  }
  // Two spaces follow the command: the first ends it and the second belongs to the text. The step
  // holds UTF-16, hence the u"" literal below.
  desktop::InputScript text = ParseInputScript("text  Hello, 世界 ");
  ASSERT_EQ(text.lines.size(), 1u);
  EXPECT_EQ(text.lines[0].text, u" Hello, 世界 ") << "the rest of the line after one space, as it stands";
  desktop::InputScript capture = ParseInputScript("capture out/screen.png");
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0].path, "out/screen.png");
}

TEST(InputScriptParsing, BadLinesAreReportedWithTheirNumberAndSkipped) {
  desktop::InputScript script = ParseInputScript(
      "# a comment\n"
      "move 1 2\n"
      "\n"
      "jump 1 2\n"
      "move 1\n"
      "move a b\r\n"
      "click 1 2 sideways\n"
      "key hyper+x\n"
      "key nosuchkey\n"
      "key alt+ALT+x\n"
      "wait -5\n"
      "wheel\n"
      "text\n"
      "up left extra\n"
      "capture\n"
      "down");
  // Errors are compared as a whole list, so their order and wording are fixed too. For "alt+ALT+x"
  // the repeat is found whatever the case, and the modifier is named in lower case.
  std::vector<std::string> expected = {
      "line 4: unknown command 'jump'",
      "line 5: expected \"move X Y\"",
      "line 6: coordinates must be whole numbers",
      "line 7: unknown button 'sideways'",
      "line 8: unknown modifier 'hyper'",
      "line 9: unknown key 'nosuchkey'",
      "line 10: modifier 'alt' given twice",
      "line 11: MS must be a whole number of milliseconds, 0 or more",
      "line 12: expected \"wheel DY\"",
      "line 13: expected \"text STRING\"",
      "line 14: expected \"up [BUTTON]\"",
      "line 15: expected \"capture FILE.png\"",
  };
  EXPECT_EQ(script.errors, expected);
  ASSERT_EQ(script.lines.size(), 2u) << "the good lines stay";
  EXPECT_EQ(script.lines[0].line, 2);
  EXPECT_EQ(script.lines[1].line, 16);
  EXPECT_EQ(script.lines[1].kind, Kind::Down);
}

using InputScriptRun = WindowTest;

// Runs the loop until the script is done and the queue is empty.
void RunScript(HWND window) {
  // GetMessageW blocks while the queue is empty, so without these ticks nothing would be sure to
  // wake it during a wait line.
  SetTimer(window, 1, 5, nullptr);  // keeps the loop turning while the script waits
  MSG msg;
  // PM_NOREMOVE only looks, so the message stays for GetMessageW. The second condition handles
  // input that is still queued when the last line has run.
  while (desktop::InputScriptRunning() || PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop even if the script is
    // not done.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    // The ticks are dropped here, so they do not reach the window procedure or mix with the
    // script's input in the log.
    if (msg.message == WM_TIMER) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(window, 1);
}

TEST_F(InputScriptRun, LinesRunOnTheLoopAsAPersonsInput) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  std::string png = (std::filesystem::temp_directory_path() / "nubo-input-script.png").string();
  // A picture left by an earlier run would satisfy the exists check at the end, so it goes first.
  std::remove(png.c_str());
  desktop::StartInputScript(
      ParseInputScript("click 110 120\n"
                       "click 130 140 right\n"
                       "wait 40\n"
                       "text Hi!\n"
                       "key alt+x\n"
                       "wheel 1\n"
                       "capture " +
                       png + "\n"));
  auto started = std::chrono::steady_clock::now();
  // Drops what was logged while the window was created, so that the comparison starts with the
  // script's input.
  Log().clear();
  RunScript(window);
  // Only a lower bound is checked, since a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(40)) << "the wait was kept";
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const Recorded& r : Log()) {
    // Moves and paint messages are left out, so the expected list holds only buttons, keys,
    // characters and the wheel.
    if (r.window != window || r.message == WM_MOUSEMOVE || r.message == WM_PAINT || r.message == WM_ERASEBKGND) {
      continue;
    }
    // The wheel amount is the high word of wParam; the low word holds key and button flags and is
    // ignored here.
    got.emplace_back(r.message, r.message == WM_MOUSEWHEEL ? HIWORD(r.wParam) : r.wParam);
  }
  // A character that needs Shift is wrapped in a Shift press and release: 'H' and '!' are, 'i' is
  // not. With Alt held, the same steps arrive as the WM_SYS messages. "wheel 1" turns the wheel
  // towards the user, so the delta is -120, which reads as 65416 in an unsigned WORD.
  std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_LBUTTONDOWN, MK_LBUTTON},
      {WM_LBUTTONUP, 0},
      {WM_RBUTTONDOWN, MK_RBUTTON},
      {WM_RBUTTONUP, 0},
      {WM_KEYDOWN, VK_SHIFT},
      {WM_KEYDOWN, 'H'},
      {WM_CHAR, 'H'},
      {WM_KEYUP, 'H'},
      {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, 'I'},
      {WM_CHAR, 'i'},
      {WM_KEYUP, 'I'},
      {WM_KEYDOWN, VK_SHIFT},
      {WM_KEYDOWN, '1'},
      {WM_CHAR, '!'},
      {WM_KEYUP, '1'},
      {WM_KEYUP, VK_SHIFT},
      {WM_SYSKEYDOWN, VK_MENU},
      {WM_SYSKEYDOWN, 'X'},
      {WM_SYSCHAR, 'x'},
      {WM_SYSKEYUP, 'X'},
      {WM_SYSKEYUP, VK_MENU},
      {WM_MOUSEWHEEL, static_cast<WORD>(-WHEEL_DELTA)},
  };
  EXPECT_EQ(got, expected);
  // The assert stops the test before the next line would index an empty list.
  ASSERT_FALSE(EntriesOf(window, WM_RBUTTONDOWN).empty());
  // The script gives screen positions. The popup has no border and starts at 100,100, so the click
  // at 130,140 lands at 30,40.
  EXPECT_EQ(EntriesOf(window, WM_RBUTTONDOWN)[0].lParam, MAKELPARAM(30, 40)) << "client coordinates";
  EXPECT_TRUE(std::filesystem::exists(png)) << "the capture line wrote the screen";
  std::remove(png.c_str());
}

TEST_F(InputScriptRun, AHeldButtonIsSeenByPollingBetweenLines) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  // What the drag does: it polls the button and the cursor from a timer while the script goes on.
  std::vector<POINT> seenWhileDown;
  Answerer() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Bit 0x8000 means down at this moment. Without the mask, the low bit, a press since the last
    // query, could count a button that is already up.
    if (message == WM_TIMER && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
      POINT p;
      GetCursorPos(&p);
      seenWhileDown.push_back(p);
    }
    return std::nullopt;
  };
  // The waits give the 5 ms timer time to tick while the button is held, first at 10,10 and then
  // at 200,150.
  desktop::StartInputScript(ParseInputScript("move 10 10\ndown\nwait 30\nmove 200 150\nwait 30\nup\nwait 20\n"));
  SetTimer(window, 2, 5, nullptr);
  MSG msg;
  while (desktop::InputScriptRunning()) {
    // Unlike RunScript, this loop dispatches WM_TIMER, because the polling above happens in the
    // window's answer to it. No keys are typed, so TranslateMessage is not needed.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    DispatchMessageW(&msg);
  }
  KillTimer(window, 2);
  // front() and back() are undefined on an empty vector, so the test must stop here if no tick saw
  // the button down.
  ASSERT_FALSE(seenWhileDown.empty());
  EXPECT_EQ(seenWhileDown.front().x, 10);
  EXPECT_EQ(seenWhileDown.back().x, 200);
  EXPECT_EQ(seenWhileDown.back().y, 150);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
}

}  // namespace
}  // namespace nubo::win32::testing
