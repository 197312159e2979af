// Native windows a movie opens: what each call answers, the windows in the window trace, and a
// movie playing in one of them.
#include <gtest/gtest.h>

#include <map>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

// The native windows' events, each window named by a letter in the order it first appears.
std::vector<std::string> NativeWindowEvents(const std::vector<WindowEvent>& events) {
  std::map<long long, char> names;
  std::vector<std::string> out;
  for (const WindowEvent& e : events) {
    if (e.cls != "Static") continue;
    auto [it, added] = names.emplace(e.window, static_cast<char>('A' + names.size()));
    out.push_back(std::string(1, it->second) + " " + Describe(e));
  }
  return out;
}

TEST(ProgramNativeWindows, OpenPlayAndCloseWindowsByTheMoviesOwnIds) {
  AppFolder app;
  app.UseMovie("native_windows");
  app.WriteFile("flashModules/child.swf", MovieSource("native_child"));
  app.WriteFile("flashModules/binary.swf", std::string("CWS\x0a\x00\x00\x00\x00", 8));

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                R"(open w1 "true")",
                                R"(load the child into w1 "true")",
                                // the child's movie has no window commands and no windows of its own
                                "child: 0 parameters",
                                R"(child: createComplete "")",
                                R"(child: close w1 "")",
                                R"(child: Resize "")",
                                R"(child: Close "")",
                                // ids are exact, and the control refuses what it cannot play
                                R"(load into W1 "")",
                                R"(load into never-opened "")",
                                R"(load a missing movie "")",
                                R"(load a binary movie "")",
                                R"(close W1 "")",
                                // a second open under an id hides the first window from it
                                R"(open w2 "true")",
                                R"(open w2 again "true")",
                                R"(close w2 "true")",
                                R"(close w2 again "")",
                                R"(close w1 "true")",
                                R"(close w1 again "")",
                                R"(no window id "")",
                                R"(unknown command "true")",
                                "closing",
                            }));
  EXPECT_EQ(NativeWindowEvents(app.WindowTrace()), (std::vector<std::string>{
                                                       "A created 0,0 300x200",
                                                       "B created 0,0 300x200",
                                                       "C created 0,0 300x200",
                                                       "C destroyed 0,0 300x200 hidden",
                                                       "A destroyed 0,0 300x200 hidden",
                                                       // the window no id reaches goes with the program
                                                       "B destroyed 0,0 300x200 hidden",
                                                   }));
  // The child's Close and Resize reached nothing: the main window only came and went.
  EXPECT_EQ(
      EventsOfClass(app.WindowTrace(), "NUBOCONTAINER"),
      (std::vector<std::string>{"created 0,0 1920x1080 hidden", "shown 0,0 1920x1080", "destroyed 0,0 1920x1080"}));
}

// Regression: a movie whose windows each open two more made windows until memory ran out. The
// process meets its window quota instead, each open beyond it answers "", and the shell goes on:
// told to stop, the main movie closes it.
TEST(ProgramNativeWindows, WindowsThatMultiplyMeetTheQuotaAndTheShellGoesOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Some 5,000 movies in 300 x 200 windows take 1.7 GB in a plain build; a sanitizer's several
  // times that would crowd a shared machine.
  GTEST_SKIP() << "the plain build runs this one";
#endif
  AppFolder app;
  app.UseMovie("multiply_main");
  app.WriteFile("flashModules/multiply.swf", MovieSource("multiply"));
  RunOptions options;
  options.timeoutSeconds = 180;
  bool told = false;
  options.watch = [&app, &told](const RunResult& sofar) {
    if (!told && sofar.out.find("refused\n") != std::string::npos) {
      app.WriteFile("stop.txt", "");
      told = true;
    }
    return false;
  };

  const RunResult run = app.Run(options);

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "open true");
  EXPECT_EQ(lines[1], "load true");
  EXPECT_EQ(lines.back(), "closing");
  for (size_t i = 2; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], "refused") << i;
}

}  // namespace
}  // namespace e2e
