// The demo movie the build installs as bin/flashModules/Kestrel.swf, run as the README runs it.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/machine_facts.h"

namespace e2e {
namespace {

const char kCacheUrl[] = "http://kestrel.example/update/Kestrel.swf";

std::string InstalledDemo() {
  std::ifstream in(BinDir() / "flashModules" / "Kestrel.swf", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct DemoCase {
  const char* label;
  const char* desktop;  // NUBO_DESKTOP, or none for the default 1920 x 1080
  int screenWidth;
  int screenHeight;
  bool cached;  // the URL the demo asks about has an entry
};

std::vector<std::string> ExpectedTrace(const DemoCase& c) {
  const std::string w = std::to_string(c.screenWidth);
  const std::string h = std::to_string(c.screenHeight);
  const std::optional<std::string> first = FirstAdapterAddress();
  const std::string real = FirstRealAdapterAddress();
  return {
      "Kestrel demo movie: started.",
      "Start-up parameters: window " + w + " x " + h + ", screen " + w + " x " + h + ", adapter " +
          first.value_or("(none)") + ", system \"unknown\".",
      "The stage is " + w + " x " + h + ".",
      "Published the reply functions for the file streams.",
      "Told the shell that the movie is ready.",
      real.empty() ? "No network adapter with a hardware address." : "Network adapter address: " + real + ".",
      "Opening kestrel-demo.txt for writing.",
      "The file is open.",
      "Wrote 68 bytes to the file.",
      "The file is closed.",
      c.cached ? std::string("The URL cache holds ") + kCacheUrl + "."
               : std::string("The URL cache has no entry for ") + kCacheUrl + ".",
      "Resizing the window to 800 x 600 and centring it on the screen.",
      "The stage is now 800 x 600.",
      "Opened a native window.",
      "Closed the native window.",
      "All steps done: closing the shell.",
  };
}

TEST(DemoMovie, TheBuildInstallsTheDemoSourceAsTheMainModule) {
  const std::string installed = InstalledDemo();
  ASSERT_FALSE(installed.empty()) << "no " << (BinDir() / "flashModules" / "Kestrel.swf");
  std::ifstream in(SourceDir() / "movies" / "Kestrel.js", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(installed, source);
}

TEST(DemoMovie, TravelsEveryStepTracesItAndEndsWithExitCodeZero) {
  const DemoCase cases[] = {
      {"default desktop, empty cache", nullptr, 1920, 1080, false},
      {"smaller desktop, the URL cached by the tool", "1280x720", 1280, 720, true},
  };
  for (const DemoCase& c : cases) {
    SCOPED_TRACE(c.label);
    AppFolder app;
    app.UseMovieBytes(InstalledDemo());
    if (c.cached) {
      app.WriteFile("download.swf", "trace('a newer movie');");
      ASSERT_EQ(app.UrlCache({"add", kCacheUrl, (app.root() / "download.swf").string()}), 0);
    }
    RunOptions options;
    if (c.desktop) options.env.push_back({"NUBO_DESKTOP", c.desktop});

    const RunResult run = app.Run(options);

    EXPECT_TRUE(run.ExitedWith(0)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.OutLines(), ExpectedTrace(c));
    EXPECT_EQ(app.ReadFile("kestrel-demo.txt"),
              "Written by the Kestrel demo movie through the shell's file streams.\n");

    const std::string w = std::to_string(c.screenWidth);
    const std::string h = std::to_string(c.screenHeight);
    const std::string centred =
        std::to_string((c.screenWidth - 800) / 2) + "," + std::to_string((c.screenHeight - 600) / 2);
    const std::vector<WindowEvent> windows = app.WindowTrace();
    EXPECT_EQ(EventsOfClass(windows, "NUBOCONTAINER"),
              (std::vector<std::string>{"created 0,0 " + w + "x" + h + " hidden", "shown 0,0 " + w + "x" + h,
                                        "sized 0,0 800x600", "moved " + centred + " 800x600",
                                        "destroyed " + centred + " 800x600"}));
    EXPECT_EQ(EventsOfClass(windows, "Static"),
              (std::vector<std::string>{"created 0,0 300x200", "destroyed 0,0 300x200 hidden"}));
  }
}

TEST(DemoMovie, WritingTheSameFileAgainLeavesTheSameBytes) {
  AppFolder app;
  app.UseMovieBytes(InstalledDemo());
  ASSERT_TRUE(app.Run().ExitedWith(0));
  const std::string first = app.ReadFile("kestrel-demo.txt");
  const RunResult again = app.Run();
  EXPECT_TRUE(again.ExitedWith(0)) << again.err;
  EXPECT_EQ(app.ReadFile("kestrel-demo.txt"), first);
}

}  // namespace
}  // namespace e2e
