// The program driven by a person's input on the headless desktop (NUBO_INPUT scripts): the drag,
// right-click reports, a native window's own right button, and the About box on screen.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

// The main window after Resize 800 x 600 and Center on the default 1920 x 1080 screen.
constexpr int kLeft = 560, kTop = 240;
// Time for the movie to start and settle before the first input (the program starts from cold).
constexpr const char* kSettle = "wait 1500\n";

// The script goes to input.txt in the application folder and its full path into NUBO_INPUT. It is
// written before Run, so it is in place when the program starts; a second call on the same
// AppFolder would replace it.
RunResult RunWithInput(AppFolder& app, const std::string& script) {
  app.WriteFile("input.txt", script);
  RunOptions options;
  options.env.emplace_back("NUBO_INPUT", (app.root() / "input.txt").string());
  return app.Run(options);
}

// Keeps the lines' order. rfind with position 0 can match only at the start, so a prefix inside a
// line doesn't count; a short prefix also takes in longer ones, as "mousedown" does "mousedown 2".
std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// The press at 600,250 holds the window 40,10 inside its corner at 560,240. The cursor then
// travels 100 right and 80 down to 700,330, so the window must end at 660,320. The move to 900,900
// comes after the release and must leave no event.
TEST(ProgramInput, TheDragFollowsTheCursorAndStopsOnRelease) {
  AppFolder app;
  app.UseMovie("drag");
  RunResult run = RunWithInput(app, std::string(kSettle) +
                                        "move 600 250\n"
                                        "down\n"
                                        "wait 80\n"
                                        "move 650 300\n"
                                        "wait 80\n"
                                        "move 700 330\n"
                                        "wait 80\n"
                                        "up\n"
                                        "wait 80\n"
                                        "move 900 900\n"
                                        "wait 80\n"
                                        "key escape\n");
  ASSERT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"down 0 at 40,10", "up 0", "closing"}));
  std::vector<std::string> events = EventsOfClass(app.WindowTrace(), "NUBOCONTAINER");
  // From the centre, the window goes where the cursor takes it, and stays when it is let go.
  auto centred = std::find(events.begin(), events.end(), "moved 560,240 800x600");
  ASSERT_NE(centred, events.end()) << testing::PrintToString(events);
  // Creation, resizing and centring come before this point; what remains is the drag's moves and
  // the final destruction.
  std::vector<std::string> drag(centred + 1, events.end());
  // Two events are the least that can hold a move and the end; the index size() - 2 below relies
  // on it.
  ASSERT_GE(drag.size(), 2u) << testing::PrintToString(events);
  EXPECT_EQ(drag.back(), "destroyed 660,320 800x600");
  EXPECT_EQ(drag[drag.size() - 2], "moved 660,320 800x600") << "the last move is the cursor's last place";
  // All but the last event must be moves, so a resize or a change of stacking during the drag
  // fails here. How many moves there are is left open, as only the final position is fixed.
  for (size_t i = 0; i + 1 < drag.size(); ++i) EXPECT_EQ(drag[i].rfind("moved ", 0), 0u) << drag[i];
}

// With the client origin at 560,240, the right click at 700,400 is reported as 140,160. The left
// click that follows, at 710,420, arrives as 150,180 and shows that the movie does hear the mouse,
// so the missing right-button lines mean something.
TEST(ProgramInput, ARightClickIsReportedInClientCoordinatesAndTheMovieHearsNoRightButton) {
  AppFolder app;
  app.UseMovie("right_click");
  RunResult run = RunWithInput(app, std::string(kSettle) +
                                        "click 700 400 right\n"
                                        "wait 100\n"
                                        "click 710 420\n");
  ASSERT_TRUE(run.ExitedWith(0)) << run.err;
  std::vector<std::string> lines = run.OutLines();
  EXPECT_EQ(WithPrefix(lines, "rightMouseClick"), (std::vector<std::string>{"rightMouseClick 140,160"}));
  EXPECT_TRUE(WithPrefix(lines, "contextmenu").empty()) << testing::PrintToString(lines);
  EXPECT_TRUE(WithPrefix(lines, "mousedown 2").empty()) << testing::PrintToString(lines);
  // This prefix matches a press of either button, so the one expected line also rules out further
  // presses.
  EXPECT_EQ(WithPrefix(lines, "mousedown"), (std::vector<std::string>{"mousedown 0 at 150,180"}));
}

// The click at screen 100,100 less the client origin 8,31 gives 92,69 in all three lines. Unlike
// in the main window, button 2 and the context menu must reach the movie, in the order press,
// release, menu.
TEST(ProgramInput, ANativeWindowsRightButtonReachesItsMovie) {
  AppFolder app;
  app.UseMovie("native_right_button");
  app.WriteFile("flashModules/child.swf", MovieSource("native_right_child"));
  // The native window is 300 x 200 at the screen's corner, with a frame: its client area starts
  // at (8, 31).
  RunResult run = RunWithInput(app, "wait 800\nclick 100 100 right\n");
  ASSERT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(WithPrefix(run.OutLines(), "child:"), (std::vector<std::string>{
                                                      "child: mousedown 2 at 92,69",
                                                      "child: mouseup 2 at 92,69",
                                                      "child: contextmenu 2 at 92,69",
                                                  }));
}

// Rows lie one after another from the top without padding, so a pixel's index is y * width + x. At
// drops the top byte, leaving 0xRRGGBB to compare with, and does not check its range: callers must
// stay inside the picture.
struct Png {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

// A picture that can't be loaded comes back as 0 x 0 with no pixels, so callers must check the
// size before calling At.
Png ReadPng(const fs::path& path) {
  Png png;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    png.width = cairo_image_surface_get_width(surface);
    png.height = cairo_image_surface_get_height(surface);
    // Cairo gives the stride in bytes and it may exceed the row's width; divided by 4 it counts
    // 32-bit pixels, and the copy below takes just width of them from each row.
    int stride = cairo_image_surface_get_stride(surface) / 4;
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    for (int y = 0; y < png.height; ++y)
      png.pixels.insert(png.pixels.end(), data + y * stride, data + y * stride + png.width);
  }
  // Cairo returns a surface object even on failure, so this runs on both paths. It must follow the
  // copying, as the pixel data belongs to the surface.
  cairo_surface_destroy(surface);
  return png;
}

// Pixels of a box much darker than the dialog's face: text.
int InkIn(const Png& png, int left, int top, int width, int height) {
  int ink = 0;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      uint32_t p = png.At(x, y);
      // Weights of 3, 6 and 1 tenths keep the result within 0 to 255. The face 0xF0F0F0 gives 240
      // and the caption band 0x99B4D1 gives 174, both above the limit of 128, while black text
      // gives 0.
      int luminance = (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
      if (luminance < 128) ++ink;
    }
  }
  return ink;
}

// The capture is taken while the box is open, before Enter. The click at 700,400 comes after it
// and must reach the movie as 140,160, which shows that the main window takes input again.
TEST(ProgramInput, AltQuestionMarkOpensTheAboutBoxWithItsTextsAndEnterClosesIt) {
  AppFolder app;
  app.UseMovie("about_box");
  fs::path shot = app.root() / "about.png";
  RunResult run = RunWithInput(app, std::string(kSettle) +
                                        "key alt+?\n"
                                        "wait 300\n"
                                        "capture " +
                                        shot.string() +
                                        "\n"
                                        "key enter\n"
                                        "wait 200\n"
                                        "click 700 400\n");
  ASSERT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"down at 140,160"})) << "the box was gone for the click";

  std::vector<WindowEvent> trace = app.WindowTrace();
  // The first visible event of the dialog's class supplies the position and size from which the
  // pixel checks below are measured.
  auto dialog =
      std::find_if(trace.begin(), trace.end(), [](const WindowEvent& e) { return e.cls == "#32770" && e.visible; });
  ASSERT_NE(dialog, trace.end()) << "the About box was shown";
  EXPECT_EQ(dialog->title, "关于 NuboContainer");
  EXPECT_EQ(dialog->x, kLeft) << "at the owner's client origin";
  EXPECT_EQ(dialog->y, kTop);
  EXPECT_EQ(EventsOfClass(trace, "#32770").back().rfind("destroyed", 0), 0u);

  Png png = ReadPng(shot);
  // Stops here if the picture failed to load, since At would otherwise index an empty vector.
  ASSERT_EQ(png.width, 1920) << "the capture was written";
  ASSERT_EQ(png.height, 1080);
  // The modal frame is 3 pixels and the caption 23; 9-point dialog units are 7 x 15 pixels per 4 x 8.
  const int cx = dialog->x + 3, cy = dialog->y + 3 + 23;
  // Integer division cuts off fractions: 42 units across are 294 / 4 = 73 pixels, and 14 down are
  // 210 / 8 = 26.
  auto dluX = [](int units) { return units * 7 / 4; };
  auto dluY = [](int units) { return units * 15 / 8; };
  EXPECT_EQ(png.At(dialog->x + 1, dialog->y + dialog->height / 2), 0xF0F0F0u) << "the frame";
  // 150 pixels in is just right of the area searched for the title below, so no letter can cover
  // the sampled pixel.
  EXPECT_EQ(png.At(cx + 150, dialog->y + 3 + 2), 0x99B4D1u) << "the caption band";
  EXPECT_GT(InkIn(png, dialog->x + 3, dialog->y + 3, 150, 23), 30) << "the caption's title";
  EXPECT_EQ(png.At(cx + 5, cy + 5), 0xF0F0F0u) << "the dialog's face";
  EXPECT_GT(InkIn(png, cx + dluX(42), cy + dluY(14), dluX(114), dluY(8)), 40) << "the first line of text";
  // This line starts 48 pixels down and the first covers 26 to 40, so neither count can include
  // the other's text.
  EXPECT_GT(InkIn(png, cx + dluX(42), cy + dluY(26), dluX(114), dluY(8)), 40) << "the second line of text";
  EXPECT_EQ(InkIn(png, cx + dluX(14), cy + dluY(14), dluX(21), dluY(20)), 0) << "the icon stays empty";
  const int bx = cx + dluX(113), by = cy + dluY(41);
  EXPECT_EQ(png.At(bx, by + dluY(14) / 2), 0x0078D7u) << "the default button's border";
  EXPECT_EQ(png.At(bx + 4, by + 4), 0xE1E1E1u) << "the button's face";
  EXPECT_GT(InkIn(png, bx, by, dluX(50), dluY(14)), 20) << "the button's label";
}

// The order of the lines is the check: the replies to open, write and close must all precede the
// click sent after Escape. Replies are compared by their first word only.
TEST(ProgramInput, FileRepliesComeWhileTheAboutBoxIsOpen) {
  AppFolder app;
  app.UseMovie("about_box_files");
  // The movie starts its file at 2.5 s, inside the box's 3 seconds on screen.
  RunResult run = RunWithInput(app, std::string(kSettle) +
                                        "key alt+?\n"
                                        "wait 3000\n"
                                        "key escape\n"
                                        "wait 200\n"
                                        "click 700 400\n");
  ASSERT_TRUE(run.ExitedWith(0)) << run.err;
  std::vector<std::string> lines = run.OutLines();
  // The exact count makes the indexes below valid and rules out extra output.
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "opening");
  EXPECT_EQ(lines[1].rfind("opened ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("written ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("closed ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "down") << "the box was gone for the click";
  EXPECT_EQ(app.ReadFile("about.txt"), "Hi");
  std::vector<std::string> box = EventsOfClass(app.WindowTrace(), "#32770");
  ASSERT_FALSE(box.empty()) << "the About box was shown";
  EXPECT_EQ(box.back().rfind("destroyed", 0), 0u);
}

}  // namespace
}  // namespace e2e
