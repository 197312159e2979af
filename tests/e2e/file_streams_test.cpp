// Files written through the file streams: the replies the movie gets, in order, and the bytes on
// disk afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

TEST(ProgramFileStreams, EveryCommandIsAnsweredInOrderAndTheFilesHoldTheDecodedBytes) {
  AppFolder app;
  app.UseMovie("file_streams");
  app.WriteFile("overwrite.txt", "xyz");
  app.WriteFile("append.bin", std::string("\x07\x08\x09", 3));

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> expected = {
      R"(FileStreamOpenAsync ["road","true"])",
      R"(FileStreamWriteBytes ["road","true","5"])",
      R"(FileStreamWriteBytes ["road","true","2"])",
      R"(FileStreamWriteBytes ["road","true","5"])",
      R"(FileStreamClose ["road","true"])",
      R"(FileStreamOpenAsync ["over","true"])",
      R"(FileStreamWriteBytes ["over","true","1"])",
      R"(FileStreamClose ["over","true"])",
      R"(FileStreamOpenAsync ["app","true"])",
      R"(FileStreamWriteBytes ["app","true","2"])",
      R"(FileStreamClose ["app","true"])",
      R"(FileStreamOpenAsync ["odd","true"])",
      R"(FileStreamWriteBytes ["odd","true","2"])",
      R"(FileStreamWriteBytes ["odd","","0"])",
      R"(FileStreamClose ["odd","true"])",
      R"(FileStreamOpenAsync ["missing",""])",
      R"(FileStreamOpenAsync ["ro","true"])",
      R"(FileStreamWriteBytes ["ro","","0"])",
      R"(FileStreamClose ["ro","true"])",
      R"(FileStreamOpenAsync ["cap",""])",
      R"(FileStreamOpenAsync ["deep",""])",
      R"(FileStreamOpenAsync ["early","true"])",
      R"(FileStreamWriteBytes ["early","","0"])",
      R"(FileStreamClose ["early","true"])",
      R"(answer FileNoSuchCommand "true")",
      "done",
  };
  EXPECT_EQ(run.OutLines(), expected);

  struct FileCase {
    const char* path;
    bool exists;
    std::string bytes;
  };
  const FileCase files[] = {
      {"road.txt", true, "Hello, world"},
      {"overwrite.txt", true, "A"},  // "write" starts the file anew: no stale bytes remain
      {"append.bin", true, std::string("\x07\x08\x09\x01\x02", 5)},
      {"odd.bin", true, "\xAB\xC0"},
      {"missing.txt", false, ""},
      {"cap.txt", false, ""},
      {"no-folder", false, ""},
      {"early.txt", true, ""},
  };
  for (const FileCase& f : files) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(app.Exists(f.path), f.exists);
    EXPECT_EQ(app.ReadFile(f.path), f.bytes);
  }
}

TEST(ProgramFileStreams, RepliesWaitForCreateCompleteAndThenArriveInOrder) {
  AppFolder app;
  app.UseMovie("handshake");

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "dispatching before createComplete");
  EXPECT_EQ(lines[1], "calling createComplete") << "a reply reached the movie before it was ready";
  // Held replies are handed over inside the createComplete call or, when the worker was slower,
  // after it; either way they keep their order and nothing is lost.
  std::vector<std::string> replies;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(replies),
               [](const std::string& l) { return l.rfind("FileStream", 0) == 0; });
  EXPECT_EQ(replies, (std::vector<std::string>{R"(FileStreamOpenAsync ["held","true"])",
                                               R"(FileStreamWriteBytes ["held","","0"])",
                                               R"(FileStreamClose ["held","true"])"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), R"(createComplete answered "")"), 1);
  EXPECT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines.back(), "done");
  // The open made the file; the write dispatched before its reply had no stream to write to.
  EXPECT_TRUE(app.Exists("held.txt"));
  EXPECT_EQ(app.ReadFile("held.txt"), "");
}

// Regression: one notice per finished action kept the main thread's queue at its limit, so the
// window command and the quit that Close posts were refused and the program never ended.
TEST(ProgramFileStreams, ABurstOfCommandsGetsItsRepliesAndTheProgramEnds) {
  struct Case {
    int before;
    int after;
    std::string replies;
    size_t bytes;
  } cases[] = {
      {30000, 0, "written 30000, failed 0, close true", 30000},
      {50, 30000, "written 50, failed 0, close true", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    AppFolder app;
    app.UseMovieBytes(MovieSource("burst") + "burst(" + std::to_string(c.before) + ", " + std::to_string(c.after) +
                      ");\n");

    const RunResult run = app.Run();

    EXPECT_TRUE(run.ExitedWith(0)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"open true", c.replies}));
    EXPECT_EQ(app.ReadFile("burst.bin"), std::string(c.bytes, 'A'));
  }
}

}  // namespace
}  // namespace e2e
