// Window commands from the movie, seen where a user sees them: the main window's changes in the
// window trace, and the stage size the movie reads after each step.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

struct Screen {
  const char* label;
  const char* desktop;  // NUBO_DESKTOP, none for the default
  int width;
  int height;
  int workLeft, workTop, workRight, workBottom;
};

std::string Rect(int x, int y, int w, int h) {
  return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

// What window_commands.js makes of the main window on that screen.
std::vector<std::string> ExpectedWindowEvents(const Screen& s) {
  const int centreX = (s.width - 800) / 2, centreY = (s.height - 600) / 2;
  const int workW = s.workRight - s.workLeft, workH = s.workBottom - s.workTop;
  // Resize keeps the top-left corner the maximised window had.
  const int x2 = (s.workLeft + s.width - (s.workLeft + 1001)) / 2;
  const int y2 = (s.workTop + s.height - (s.workTop + 601)) / 2;
  const std::string full = Rect(0, 0, s.width, s.height);
  return {
      "created " + full + " hidden",
      "shown " + full,
      "sized " + Rect(0, 0, 800, 600),
      "moved " + Rect(centreX, centreY, 800, 600),
      "topmost " + Rect(centreX, centreY, 800, 600) + " topmost",
      "notopmost " + Rect(centreX, centreY, 800, 600),
      "sized " + Rect(s.workLeft, s.workTop, workW, workH),
      "sized " + Rect(s.workLeft, s.workTop, 1001, 601),
      "moved " + Rect(x2, y2, 1001, 601),
      // full screen: top-most and the whole screen; nothing else moves it until Restore
      "topmost " + Rect(x2, y2, 1001, 601) + " topmost",
      "sized " + full + " topmost",
      // Restore: back where it was, no longer top-most
      "notopmost " + full,
      "sized " + Rect(x2, y2, 1001, 601),
      // "+640px" reads as 640 and "480.9" as 480
      "sized " + Rect(x2, y2, 640, 480),
      "minimized " + Rect(x2, y2, 640, 480) + " minimized",
      "destroyed " + Rect(x2, y2, 640, 480) + " minimized",
  };
}

std::vector<std::string> ExpectedTrace(const Screen& s) {
  const std::string workStage =
      std::to_string(s.workRight - s.workLeft) + "x" + std::to_string(s.workBottom - s.workTop);
  const std::string fullStage = std::to_string(s.width) + "x" + std::to_string(s.height);
  return {
      R"(resize: answers [""], stage 800x600)",
      R"(centre: answers [""], stage 800x600)",
      R"(top-most: answers [""], stage 800x600)",
      R"(normal: answers [""], stage 800x600)",
      R"(maximise: answers [""], stage )" + workStage,
      R"(resize and centre: answers ["",""], stage 1001x601)",
      R"(full screen: answers [""], stage )" + fullStage,
      R"(ignored in full screen: answers ["","","","","","","",""], stage )" + fullStage,
      R"(restore: answers [""], stage 1001x601)",
      R"(restore again: answers [""], stage 1001x601)",
      R"(wrong argument counts and names: answers ["","","","","",""], stage 1001x601)",
      R"(numbers as the shell reads them: answers [""], stage 640x480)",
      R"(minimise: answers [""], stage 640x480)",
      "closing",
  };
}

TEST(ProgramWindowCommands, MoveSizeAndStackTheMainWindowAsTheMovieAsks) {
  const Screen screens[] = {
      {"default desktop", nullptr, 1920, 1080, 0, 0, 1920, 1040},
      {"a taskbar at the top", "1366x768,workarea=0,30,1366,768", 1366, 768, 0, 30, 1366, 768},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.label);
    AppFolder app;
    app.UseMovie("window_commands");
    RunOptions options;
    if (s.desktop) options.env.push_back({"NUBO_DESKTOP", s.desktop});

    const RunResult run = app.Run(options);

    EXPECT_TRUE(run.ExitedWith(0)) << run.err;
    EXPECT_EQ(run.OutLines(), ExpectedTrace(s));
    EXPECT_EQ(EventsOfClass(app.WindowTrace(), "NUBOCONTAINER"), ExpectedWindowEvents(s));
  }
}

}  // namespace
}  // namespace e2e
