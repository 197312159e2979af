// The demo movie the build installs as bin/flashModules/Kestrel.swf, driven as ./scripts/run.sh
// drives it: by its input script (movies/Kestrel.input) on the headless desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string InstalledDemo() { return Slurp(BinDir() / "flashModules" / "Kestrel.swf"); }

// An application folder with both movies the demo needs, run with its input script.
RunResult RunDriven(AppFolder& app) {
  app.UseMovieBytes(InstalledDemo());
  app.WriteFile("flashModules/Sketch.swf", Slurp(BinDir() / "flashModules" / "Sketch.swf"));
  RunOptions options;
  options.env.push_back({"NUBO_INPUT", (SourceDir() / "movies" / "Kestrel.input").string()});
  return app.Run(options);
}

TEST(DemoMovie, TheBuildInstallsBothMoviesFromTheirSources) {
  for (const auto& [source, installed] : {std::pair{"Kestrel.js", "Kestrel.swf"}, {"Sketch.js", "Sketch.swf"}}) {
    const std::string bytes = Slurp(BinDir() / "flashModules" / installed);
    ASSERT_FALSE(bytes.empty()) << "no " << (BinDir() / "flashModules" / installed);
    EXPECT_EQ(bytes, Slurp(SourceDir() / "movies" / source)) << installed;
  }
}

TEST(DemoMovie, ItsInputScriptUsesEveryPartOfTheWindowAndTheRunEndsWithExitCodeZero) {
  AppFolder app;
  const RunResult run = RunDriven(app);

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                "Kestrel demo movie: started on a stage of 1920 x 1080.",
                                "Dragging the window.",
                                "Writing kestrel-demo.txt.",
                                "Wrote 68 bytes to kestrel-demo.txt.",
                                // client coordinates of the right-click at the screen's 1040, 770
                                "Right-click reported at 400, 470.",
                                "Top-most on.",
                                "Opened native window 1 with its own movie.",
                                "Sketch: the right button reached the movie at 142, 89.",
                                "Maximising the window to the work area.",
                                "Full screen on.",
                                "Full screen off.",
                                "Minimising the window.",
                                "Closing the shell.",
                            }));
  EXPECT_EQ(app.ReadFile("kestrel-demo.txt"), "Written by the Kestrel demo movie through the shell's file streams.\n");
  // The picture the script takes: a PNG of the whole screen.
  const std::string png = app.ReadFile("demo.png");
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // The drag's steps in between depend on when the drag timer ticks; where it starts and stops does not.
  std::vector<std::string> main;
  for (const std::string& e : EventsOfClass(app.WindowTrace(), "NUBOCONTAINER")) {
    const bool dragStep = e.rfind("moved ", 0) == 0 && e != "moved 560,240 800x600" && e != "moved 640,300 800x600";
    if (!dragStep) main.push_back(e);
  }
  EXPECT_EQ(main, (std::vector<std::string>{
                      "created 0,0 1920x1080 hidden",
                      "shown 0,0 1920x1080",
                      "sized 0,0 800x600",
                      "moved 560,240 800x600",  // centred
                      "moved 640,300 800x600",  // dragged 80 right and 60 down, stopped on release
                      "topmost 640,300 800x600 topmost",
                      "sized 0,0 1920x1040 topmost",  // maximised to the work area
                      "sized 0,0 1920x1080 topmost",  // full screen
                      "notopmost 0,0 1920x1080",
                      "sized 0,0 1920x1040",  // back from full screen, no longer top-most
                      "minimized 0,0 1920x1040 minimized",
                      "destroyed 0,0 1920x1040 minimized",
                  }));
}

// Regression: Ctrl+Q reached the movie only after a click on it, so it did nothing right after
// start. Once the About box (opened with Alt+? on the movie) has closed, the main window has the
// keys, as on the platform, and a click on the movie (its activity panel) gives them back.
TEST(DemoMovie, CtrlQClosesTheShellFromTheStartAndAfterTheAboutBox) {
  const struct {
    const char* name;
    const char* script;
  } rows[] = {
      {"right after start", "wait 300\nkey ctrl+q\n"},
      {"after the About box and a click",
       "wait 300\nkey alt+?\nwait 200\nkey Return\nwait 200\nclick 960 740\nwait 100\nkey ctrl+q\n"},
  };
  for (const auto& row : rows) {
    AppFolder app;
    app.UseMovieBytes(InstalledDemo());
    app.WriteFile("ctrl-q.input", row.script);
    RunOptions options;
    options.env.push_back({"NUBO_INPUT", (app.root() / "ctrl-q.input").string()});
    options.timeoutSeconds = 20;
    const RunResult run = app.Run(options);
    EXPECT_TRUE(run.ExitedWith(0)) << row.name << ": " << run.err;
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Closing the shell."), lines.end()) << row.name;
  }
}

TEST(DemoMovie, WritingTheSameFileAgainLeavesTheSameBytes) {
  AppFolder app;
  ASSERT_TRUE(RunDriven(app).ExitedWith(0));
  const std::string first = app.ReadFile("kestrel-demo.txt");
  const RunResult again = RunDriven(app);
  EXPECT_TRUE(again.ExitedWith(0)) << again.err;
  EXPECT_EQ(app.ReadFile("kestrel-demo.txt"), first);
}

}  // namespace
}  // namespace e2e
