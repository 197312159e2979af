// Two copies of the program at once on one file.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/paths.h"
#include "platform/win32/utf.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/host_files.h"

namespace e2e {
namespace {

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

std::string AppendMovie(const fs::path& file, const std::string& byteHex, bool holds) {
  std::string path = nubo::win32::Utf8FromUtf16(nubo::win32::WindowsPathFromHost(file.string()));
  path = Replace(path, "\\", "\\\\");
  std::string movie = MovieSource("append_copies");
  movie = Replace(movie, "@PATH@", path);
  movie = Replace(movie, "@BYTE@", byteHex);
  return Replace(movie, "@HOLDS@", holds ? "true" : "false");
}

// A file's bytes as runs of one byte ("8192000 a, 8192000 b"), short enough to show on failure.
std::string Runs(const std::string& bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find_first_not_of(bytes[at], at);
    if (end == std::string::npos) end = bytes.size();
    text += (text.empty() ? "" : ", ") + std::to_string(end - at) + " " + bytes[at];
    at = end;
  }
  return text;
}

// Two copies each appending 2,000 x 4 KiB to one file left about half of the 16 MB, and both
// were told every write had succeeded: the second one's open is refused while the first holds it.
TEST(ProgramTwoCopies, AppendingToOneFileLosesNothing) {
  AppFolder first, second;
  const fs::path shared = first.root() / "shared.log";
  first.UseMovieBytes(AppendMovie(shared, "61", /*holds=*/true));
  second.UseMovieBytes(AppendMovie(shared, "62", /*holds=*/false));
  const fs::path secondOutput = second.root() / "output.txt";

  pid_t secondPid = -1;
  RunOptions options;
  options.watch = [&](const RunResult& sofar) {
    if (secondPid < 0 && sofar.out.find("wrote ") != std::string::npos) {
      secondPid = second.Start(secondOutput);  // while the first still holds the file
    } else if (secondPid > 0 && !first.Exists("go.txt")) {
      const char state = ProcessState(secondPid);
      if (state == 'Z' || state == '?') first.WriteFile("go.txt", "");
    }
    return false;
  };
  const RunResult run = first.Run(options);

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"wrote 8192000, 0 failed", "closed true"}));
  ASSERT_GT(secondPid, 0);
  ASSERT_EQ(run.leftBehind.size(), 1u);
  EXPECT_EQ(run.leftBehind[0].pid, secondPid);
  EXPECT_TRUE(run.leftBehind[0].exited);
  EXPECT_EQ(run.leftBehind[0].code, 0);
  EXPECT_EQ(nubo::test::ReadHostFile(secondOutput), "open refused\n");
  EXPECT_EQ(Runs(nubo::test::ReadHostFile(shared)), "8192000 a");

  // Once the first has let go, the second appends after everything the first wrote.
  const RunResult again = second.Run();
  EXPECT_TRUE(again.ExitedWith(0)) << again.err;
  EXPECT_EQ(again.OutLines(), (std::vector<std::string>{"wrote 8192000, 0 failed", "closed true"}));
  EXPECT_EQ(Runs(nubo::test::ReadHostFile(shared)), "8192000 a, 8192000 b");
}

}  // namespace
}  // namespace e2e
