// "Restart": a new instance of the program starts and this one ends at once with exit code 0.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

TEST(ProgramRestart, StartsANewInstanceThatPlaysTheMovieAgain) {
  AppFolder app;
  app.UseMovie("restart");

  const RunResult run = app.Run();

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  // The new instance is a process of its own that outlived the first; it closed itself.
  ASSERT_EQ(run.leftBehind.size(), 1u);
  EXPECT_NE(run.leftBehind[0].pid, run.program.pid);
  EXPECT_TRUE(run.leftBehind[0].exited);
  EXPECT_EQ(run.leftBehind[0].code, 0);
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"first start: leaving a marker", "first start: restarting",
                                                      "second start: closing"}));
  EXPECT_EQ(run.err, "");
  // Two main windows came up; only the second went through Close, the first ended with its process.
  EXPECT_EQ(
      EventsOfClass(app.WindowTrace(), "NUBOCONTAINER"),
      (std::vector<std::string>{"created 0,0 1920x1080 hidden", "shown 0,0 1920x1080", "created 0,0 1920x1080 hidden",
                                "shown 0,0 1920x1080", "destroyed 0,0 1920x1080"}));
}

// Regression: a write answered "true" and followed by "Restart" in the same turn left the file
// empty, as the process ended before the worker had written it.
TEST(ProgramRestart, WaitsForTheFileWorkTheMovieWasAnsweredFor) {
  AppFolder app;
  app.UseMovie("restart_after_write");

  const RunResult run = app.Run();

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  ASSERT_EQ(run.leftBehind.size(), 1u);
  EXPECT_TRUE(run.leftBehind[0].exited);
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"first start: writing 33554432 bytes, then restarting",
                                                      "second start: closing"}));
  const std::string bytes = app.ReadFile("big.bin");
  ASSERT_EQ(bytes.size(), size_t{32} << 20);
  for (size_t i = 0; i < bytes.size(); i += 4099) {
    ASSERT_EQ(static_cast<unsigned char>(bytes[i]), i % 256) << "at " << i;
  }
}

TEST(ProgramRestart, AnExecutableThatCannotStartLeavesTheDebugTextAndExitCodeZero) {
  AppFolder app;
  app.UseMovie("restart_when_told");
  RunOptions options;
  bool told = false;
  options.watch = [&app, &told](const RunResult&) {
    // Once the movie plays (its probe window is up), the executable goes and the movie is told.
    if (!told && !EventsOfClass(app.WindowTrace(), "Static").empty()) {
      fs::remove(app.root() / "nubocontainer");
      app.WriteFile("go.js", "// lets the movie go on\n");
      told = true;
    }
    return false;
  };

  const RunResult run = app.Run(options);

  ASSERT_TRUE(told);
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_TRUE(run.leftBehind.empty());
  EXPECT_EQ(run.OutLines(), std::vector<std::string>{"restarting"});
  EXPECT_EQ(run.err, "CreateProcess failed!ERROR: 2\n");  // ERROR_FILE_NOT_FOUND
}

}  // namespace
}  // namespace e2e
