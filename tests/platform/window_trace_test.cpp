/*
 * Checks the trace file that gets one JSON line for each change of a top-level window. The fixture
 * points to a file in a temporary folder; a test names that file directly or through the
 * NUBO_WINDOW_TRACE variable, drives windows, and reads the lines back. A direct call overrides
 * the variable until the desktop is reset.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/window_test_support.h"
#include "tests/support/temp_folder.h"

namespace nubo::win32::testing {
namespace {

class WindowTrace : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    path = folder.Host("trace.jsonl").string();
  }
  void TearDown() override {
    // Tracing is switched off before the base class tears down the desktop, so that clean-up
    // begins with no trace file named.
    desktop::SetWindowTraceFile("");
    WindowTest::TearDown();
    unsetenv("NUBO_WINDOW_TRACE");
  }

  // Reads the file anew at each call, so lines have to be in it as soon as the window call
  // returns. A file that does not exist gives an empty list.
  std::vector<std::string> Lines() const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  nubo::test::TempFolder folder{"nubo-trace"};
  std::string path;
};

// Builds the line as exact text, so the order of the keys and the spacing are part of what is
// checked. The handle is written as a decimal number, and the title goes in unescaped, which suits
// only plain titles such as "main".
std::string Expect(const char* event, HWND window, const char* title, int x, int y, int w, int h, bool visible,
                   bool minimized, bool topmost) {
  std::ostringstream out;
  out << "{\"event\":\"" << event << "\",\"window\":" << reinterpret_cast<uintptr_t>(window)
      << ",\"class\":\"NuboTestWindow\",\"title\":\"" << title << "\",\"x\":" << x << ",\"y\":" << y
      << ",\"width\":" << w << ",\"height\":" << h << ",\"visible\":" << (visible ? "true" : "false")
      << ",\"minimized\":" << (minimized ? "true" : "false") << ",\"topmost\":" << (topmost ? "true" : "false") << "}";
  return out.str();
}

TEST_F(WindowTrace, EveryVisibleChangeOfATopLevelWindowIsOneLine) {
  desktop::SetWindowTraceFile(path);
  HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0, u"main");
  HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w);
  HWND messages = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE);  // never traced
  ShowWindow(messages, SW_SHOW);
  DestroyWindow(messages);
  MoveWindow(child, 5, 5, 20, 20, TRUE);  // children are not traced
  MoveWindow(w, 10, 20, 300, 200, TRUE);
  MoveWindow(w, 10, 20, 800, 600, TRUE);
  MoveWindow(w, 10, 20, 800, 600, TRUE);  // no change, no line
  ShowWindow(w, SW_MINIMIZE);
  ShowWindow(w, SW_RESTORE);
  SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(w, SW_HIDE);
  ShowWindow(w, SW_SHOW);
  DestroyWindow(w);
  // Every line carries the full state after its change, not just what changed. A minimised window
  // keeps its 800 x 600 place and stays visible, and the last line reports the window as no longer
  // visible.
  std::vector<std::string> expected = {
      Expect("created", w, "main", 0, 0, 300, 200, true, false, false),
      Expect("moved", w, "main", 10, 20, 300, 200, true, false, false),
      Expect("sized", w, "main", 10, 20, 800, 600, true, false, false),
      Expect("minimized", w, "main", 10, 20, 800, 600, true, true, false),
      Expect("restored", w, "main", 10, 20, 800, 600, true, false, false),
      Expect("topmost", w, "main", 10, 20, 800, 600, true, false, true),
      Expect("notopmost", w, "main", 10, 20, 800, 600, true, false, false),
      Expect("hidden", w, "main", 10, 20, 800, 600, false, false, false),
      Expect("shown", w, "main", 10, 20, 800, 600, true, false, false),
      Expect("destroyed", w, "main", 10, 20, 800, 600, false, false, false),
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(WindowTrace, TitlesAreUtf8WithJsonEscapes) {
  desktop::SetWindowTraceFile(path);
  Create(WS_POPUP, 0, 0, 1, 1, nullptr, 0, u"关于 \"a\\b\"\n");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"title\":\"\xE5\x85\xB3\xE4\xBA\x8E \\\"a\\\\b\\\"\\u000a\""), std::string::npos)
      << lines[0];
}

TEST_F(WindowTrace, TheEnvironmentSettingNamesTheFileAndWithoutItNothingIsWritten) {
  Create(WS_POPUP, 0, 0, 1, 1);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no file named";

  setenv("NUBO_WINDOW_TRACE", path.c_str(), 1);
  // The reset makes the desktop take up the variable that was just set.
  desktop::Reset();
  HWND w = Create(WS_POPUP, 0, 0, 1, 1);
  ASSERT_EQ(Lines().size(), 1u);

  desktop::SetWindowTraceFile("");  // stops it, setting or not
  DestroyWindow(w);
  EXPECT_EQ(Lines().size(), 1u);

  desktop::Reset();  // back to the setting
  Create(WS_POPUP, 0, 0, 1, 1);
  // The second line joins the first, so naming the file again appends to it instead of emptying
  // it.
  EXPECT_EQ(Lines().size(), 2u);

  unsetenv("NUBO_WINDOW_TRACE");
  desktop::Reset();
  Create(WS_POPUP, 0, 0, 1, 1);
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(WindowTrace, AnUnwritableFileDisturbsNothing) {
  // The folder does not exist, so the file cannot be opened; the window calls must still succeed.
  desktop::SetWindowTraceFile(folder.Host("missing/folder/trace.jsonl").string());
  HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_NE(w, nullptr);
  EXPECT_TRUE(MoveWindow(w, 1, 1, 5, 5, TRUE));
  EXPECT_TRUE(DestroyWindow(w));
}

}  // namespace
}  // namespace nubo::win32::testing
