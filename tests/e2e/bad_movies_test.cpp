// Movies that go wrong never take the program down: a movie that cannot play leaves the shell up
// with its empty window, and a movie that misbehaves while playing is answered and goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <sstream>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

bool MainWindowShown(const AppFolder& app) {
  for (const std::string& e : EventsOfClass(app.WindowTrace(), "NUBOCONTAINER")) {
    if (e.rfind("shown ", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The 1-based line of the movie source that holds the text.
int LineOf(const std::string& source, const std::string& text) {
  const size_t at = source.find(text);
  if (at == std::string::npos) return 0;
  return 1 + static_cast<int>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

struct StuckCase {
  const char* label;
  const char* movie;        // a movie of tests/e2e/movies, or none for `bytes`
  std::string bytes;        // the main module's bytes; none at all when both are empty
  const char* errorPrefix;  // what standard error starts with, or empty for nothing
  std::vector<std::string> out;
};

TEST(ProgramBadMovies, AMovieThatCannotPlayLeavesTheShellUpWithItsEmptyWindow) {
  const StuckCase cases[] = {
      {"syntax error", "syntax_error", "", "movie error: SyntaxError", {}},
      {"throws before it closes the shell", "throws_at_start", "", "movie error: ReferenceError", {"starting"}},
      {"compiled binary movie", nullptr, std::string("FWS\x0a\x00\x01\x00\x00", 8), "", {}},
      {"compressed binary movie", nullptr, std::string("CWS\x0a\x00\x01\x00\x00", 8), "", {}},
      {"LZMA binary movie", nullptr, std::string("ZWS\x0d\x00\x01\x00\x00", 8), "", {}},
      {"no main module", nullptr, "", "", {}},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.label);
    AppFolder app;
    if (c.movie) app.UseMovie(c.movie);
    if (!c.bytes.empty()) app.UseMovieBytes(c.bytes);
    RunOptions options;
    const std::string prefix = c.errorPrefix;
    // Ended by the test once the program has shown its window, reported what it reports, and
    // sleeps in its message loop.
    options.watch = [&app, &prefix, &c](const RunResult& sofar) {
      return MainWindowShown(app) && sofar.err.rfind(prefix, 0) == 0 && Lines(sofar.out) == c.out &&
             ProcessState(sofar.program.pid) == 'S';
    };

    const RunResult run = app.Run(options);

    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_TRUE(run.stoppedByTest);
    EXPECT_FALSE(run.program.exited);
    EXPECT_EQ(run.program.signal, SIGTERM);
    EXPECT_EQ(run.OutLines(), c.out);
    if (prefix.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      // One report, with the line the engine knows.
      ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
      EXPECT_NE(run.err.find("(line "), std::string::npos) << run.err;
    }
    EXPECT_EQ(EventsOfClass(app.WindowTrace(), "NUBOCONTAINER"),
              (std::vector<std::string>{"created 0,0 1920x1080 hidden", "shown 0,0 1920x1080"}));
  }
}

TEST(ProgramBadMovies, AMovieThatMisbehavesIsAnsweredAndGoesOnToClose) {
  AppFolder app;
  app.UseMovie("bad_calls");

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                "a call without a name throws in the movie: TypeError",
                                R"(unknown name "")",
                                R"(empty name "")",
                                R"(unknown name, odd arguments "")",
                                R"(unknown name, 1 MiB argument "")",
                                "no arguments: GetAdapterInfo answered",
                                R"(no arguments: isExistsCacheFile "false")",
                                R"(no arguments: removeFileFromBrowserCache "")",
                                R"(no arguments: CopyFileFromBrowserBuffer "")",
                                R"(no arguments: NativeWindowOpen "")",
                                R"(no arguments: NativeWindowClose "")",
                                R"(no arguments: NativeWindowLoadMovie "")",
                                R"(no arguments: Resize "")",
                                R"(no arguments: Center "")",
                                R"(no arguments: StartMove "")",
                                R"(no arguments: FileStreamOpenAsync "true")",
                                R"(no arguments: FileStreamWriteBytes "true")",
                                R"(no arguments: FileStreamClose "true")",
                                R"(a native window with a 1 MiB id "true")",
                                R"(closed by that id "true")",
                                R"(an open that fails "true")",
                                R"(awkward text "true")",
                                R"(1 MiB of data "true")",
                                "open awkward key came back whole: true",
                                "open big true",
                                "write big true 524288",
                                "close big true",
                                "closing",
                            }));
  // Every uncaught error is reported with its line, and the movie went on after each.
  const std::vector<std::string> errors = Lines(run.err);
  for (const std::string& line : errors) EXPECT_EQ(line.rfind("movie error: Error: a", 0), 0u) << line;
  auto reported = [&errors](const std::string& text) {
    for (const std::string& line : errors) {
      if (line == text) return true;
    }
    return false;
  };
  for (const char* message : {"a timer that throws", "an open reply callback that throws"}) {
    const std::string line = std::to_string(LineOf(MovieSource("bad_calls"), message));
    EXPECT_TRUE(reported(std::string("movie error: Error: ") + message + " (line " + line + ")")) << run.err;
  }

  EXPECT_EQ(app.ReadFile("big.bin"), std::string(512 * 1024, '\x44'));
  EXPECT_TRUE(app.Exists("awkward & ';.txt"));
  EXPECT_FALSE(app.Exists("missing.txt"));
  // The window with the 1 MiB id came and went; the main window did not move.
  EXPECT_EQ(EventsOfClass(app.WindowTrace(), "Static"),
            (std::vector<std::string>{"created 0,0 300x200", "destroyed 0,0 300x200 hidden"}));
  EXPECT_EQ(
      EventsOfClass(app.WindowTrace(), "NUBOCONTAINER"),
      (std::vector<std::string>{"created 0,0 1920x1080 hidden", "shown 0,0 1920x1080", "destroyed 0,0 1920x1080"}));
}

TEST(ProgramBadMovies, AScriptThatRunsTooLongIsStoppedAndTheMovieGoesOn) {
  AppFolder app;
  app.UseMovie("runaway");
  RunOptions options;
  options.env = {{"NUBO_SCRIPT_TIMEOUT_MS", "300"}};

  const RunResult run = app.Run(options);

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"spinning at the top level", "after the top level",
                                                      R"(reply f true, spinning)", "after the reply"}));
  const std::vector<std::string> errors = Lines(run.err);
  ASSERT_EQ(errors.size(), 2u) << run.err;
  for (const std::string& line : errors) {
    EXPECT_EQ(line.rfind("movie error: RangeError: execution timeout (line ", 0), 0u) << line;
  }
  EXPECT_TRUE(app.Exists("spin.txt"));
}

}  // namespace
}  // namespace e2e
