// nubo-urlcache run as a process of its own, beside the program's own use of the same cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "tests/platform/url_cache_fixture.h"

// Runs nubo-urlcache as a child process and checks its exit code, output and error text, as well
// as what it leaves in a cache folder that the test process uses too. A run starts when a ToolRun
// is built and is collected by Wait, so several can overlap, while Run does both steps in turn.
// The two sides share state through the folder on disk and through environment variables, which
// each child inherits when it is spawned. Exit code 0 means success, 1 a command that failed, and
// 2 a wrong command line.
extern char** environ;

namespace nubo::win32::testing {
namespace {

struct ToolResult {
  // Stays -1 when the tool never started or was ended by a signal; a normal exit gives 0 to 255,
  // so the two can't be confused.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// One run of the tool, started without waiting; its output goes to files of the test's own.
class ToolRun {
 public:
  ToolRun(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
    // Numbers the output files across the whole test process, so overlapping runs never write to
    // the same pair.
    static int counter = 0;
    std::string stem = (scratch / ("run" + std::to_string(++counter))).string();
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    const char* binDir = getenv("NUBO_BIN_DIR");
    if (!binDir) return;
    std::string program = std::string(binDir) + "/nubo-urlcache";
    std::vector<char*> argv;
    argv.push_back(program.data());
    // argv needs writable char pointers and args is const. The copies are complete before any
    // pointer is taken and live until the constructor ends, so the pointers hold through the
    // spawn.
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns an error number on failure. Resetting pid_ then makes Wait skip waitpid
    // and hand back the default result.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Collects the child even if a test leaves early on a failed assertion.
  ~ToolRun() { Wait(); }

  // Blocks until the child ends and only then reads its files, so the output is complete. Clearing
  // pid_ makes later calls, including the destructor's, return the stored result instead of
  // waiting again.
  ToolResult Wait() {
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
      pid_ = -1;
      result_.out = ReadHostFile(outPath_);
      result_.err = ReadHostFile(errPath_);
    }
    return result_;
  }

 private:
  pid_t pid_ = -1;
  std::string outPath_, errPath_;
  ToolResult result_;
};

class UrlCacheTool : public UrlCacheFixture {
 protected:
  void SetUp() override {
    UrlCacheFixture::SetUp();
    // A fatal failure here keeps the test body from running, so a missing setting is reported once
    // rather than as a row of -1 exit codes.
    ASSERT_NE(getenv("NUBO_BIN_DIR"), nullptr) << "the test registration sets NUBO_BIN_DIR";
    ASSERT_TRUE(std::filesystem::exists(std::string(getenv("NUBO_BIN_DIR")) + "/nubo-urlcache"));
    scratch_ = root_ / "scratch";
    std::filesystem::create_directory(scratch_);
  }

  ToolResult Run(const std::vector<std::string>& args) { return ToolRun(scratch_, args).Wait(); }

  // Writes a source file in the scratch folder and returns its path, ready to be passed to add.
  std::string Source(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = scratch_ / name;
    WriteHostFile(path, bytes);
    return path.string();
  }

  std::filesystem::path scratch_;
};

TEST_F(UrlCacheTool, WrongCommandLinesExitTwoWithUsage) {
  // Commands are case-sensitive, argument counts are exact, an empty URL is refused, and so is one
  // with bytes that can't occur in UTF-8.
  const std::vector<std::string> cases[] = {
      {},
      {"bogus"},
      {"ADD", "http://a/x", "f"},
      {"add", "http://a/x"},
      {"add", "http://a/x", "f", "extra"},
      {"remove"},
      {"remove", "http://a/x", "http://a/y"},
      {"list", "extra"},
      {"path", "extra"},
      {"add", "", "f"},
      {"remove", "http://a/\xff\xfe"},
  };
  for (const auto& args : cases) {
    std::string shown;
    // The brackets keep empty arguments visible: the empty-URL case prints as [add][][f].
    for (const std::string& arg : args) shown += "[" + arg + "]";
    ToolResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2) << shown;
    EXPECT_NE(result.err.find("usage: nubo-urlcache"), std::string::npos) << shown << result.err;
    EXPECT_EQ(result.out, "") << shown;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_)) << "a wrong command line touched the cache";
}

TEST_F(UrlCacheTool, HelpGoesToStandardOutput) {
  ToolResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("add <url> <file>"), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST_F(UrlCacheTool, AddListRemove) {
  ToolResult added = Run({"add", "http://a/x.swf", Source("x.swf", "hello")});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.err, "");
  ToolResult listed = Run({"list"});
  EXPECT_EQ(listed.exitCode, 0);
  // Each line is the size in bytes, a state and the URL, separated by tabs; "hello" gives 5, and
  // its replacement below gives 11 under the same single entry.
  EXPECT_EQ(listed.out, "5\t-\thttp://a/x.swf\n");

  ToolResult replaced = Run({"add", "http://a/x.swf", Source("y.swf", "hello again")});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(Run({"list"}).out, "11\t-\thttp://a/x.swf\n");

  ToolResult removed = Run({"remove", "http://a/x.swf"});
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(Run({"list"}).out, "");
  ToolResult again = Run({"remove", "http://a/x.swf"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "nubo-urlcache: no entry for http://a/x.swf\n");
}

TEST_F(UrlCacheTool, UnreadableSourcesFailWithoutAnEntry) {
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {(scratch_ / "missing.swf").string(), "no such file"},
      {scratch_.string(), "not a regular file"},
  };
  for (const Case& c : cases) {
    ToolResult result = Run({"add", "http://a/x.swf", c.source});
    EXPECT_EQ(result.exitCode, 1) << c.source;
    EXPECT_EQ(result.err, "nubo-urlcache: cannot read " + c.source + ": " + c.message + "\n");
  }
  EXPECT_EQ(Run({"list"}).out, "");
}

TEST_F(UrlCacheTool, PathPrintsTheFolderAndListOfNothingIsEmpty) {
  ToolResult path = Run({"path"});
  EXPECT_EQ(path.exitCode, 0);
  EXPECT_EQ(path.out, folder_.string() + "\n");
  ToolResult listed = Run({"list"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.out, "");
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

// An empty setting quietly meant the user's own cache folder.
TEST_F(UrlCacheTool, AnEmptyFolderSettingIsAnError) {
  const char* oldHome = getenv("XDG_CACHE_HOME");
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
  // If the tool fell back to the default location, the folder would appear under root_, where the
  // last check finds it.
  setenv("XDG_CACHE_HOME", (root_ / "home-cache").c_str(), 1);
  setenv("NUBO_URLCACHE_DIR", "", 1);
  const std::vector<std::string> commands[] = {
      {"list"}, {"path"}, {"add", "http://a/x", Source("x", "x")}, {"remove", "http://a/x"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    ToolResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "nubo-urlcache: NUBO_URLCACHE_DIR is set but empty; set it to a folder or unset it\n");
    EXPECT_EQ(result.out, "");
  }
  if (savedHome) {
    setenv("XDG_CACHE_HOME", savedHome->c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "home-cache"));
}

// The folder was made with all its parents, wherever the setting pointed.
TEST_F(UrlCacheTool, AddMakesOnlyTheCacheFolderItself) {
  setenv("NUBO_URLCACHE_DIR", (root_ / "missing" / "cache").c_str(), 1);
  ToolResult refused = Run({"add", "http://a/x", Source("x", "x")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "nubo-urlcache: cannot add http://a/x from " + (scratch_ / "x").string() +
                             ": the cache folder cannot be made or found\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "missing"));
  setenv("NUBO_URLCACHE_DIR", folder_.c_str(), 1);
  EXPECT_EQ(Run({"add", "http://a/x", Source("x", "x")}).exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

// A URL holding a tab or newline was shown as its percent-encoded text would be.
TEST_F(UrlCacheTool, ListShowsEveryUrlUnambiguously) {
  struct Case {
    std::u16string url;
    std::string shown;
  } cases[] = {
      {u"http://a/tab\there", "http://a/tab%09here"},          {u"http://a/tab%09here", "http://a/tab%2509here"},
      {u"http://a/line\nbreak\r", "http://a/line%0Abreak%0D"}, {u"http://a/100%", "http://a/100%25"},
      {u"http://a/caf\u00e9", "http://a/caf\xc3\xa9"},
  };
  // Built in the order of adding, so the test also fixes the order of the listing.
  std::string expected;
  for (const Case& c : cases) {
    ASSERT_TRUE(Add(c.url, "b"));
    expected += "1\t-\t" + c.shown + "\n";
  }
  ToolResult listed = Run({"list"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, expected);
}

TEST_F(UrlCacheTool, ProgramReadsWhatTheToolAdded) {
  ASSERT_EQ(Run({"add", "http://a/caf\xc3\xa9.swf", Source("m.swf", "movie bytes")}).exitCode, 0);
  OpenedEntry entry;
  // The tool got the URL as UTF-8 and the lookup uses UTF-16; both must reach the same entry.
  ASSERT_TRUE(OpenEntry(u"http://a/caf\u00e9.swf", &entry));
  EXPECT_EQ(entry.ReadAll(), "movie bytes");
}

TEST_F(UrlCacheTool, ToolListsWhatTheProgramAdded) {
  ASSERT_TRUE(Add(u"http://a/1", "one"));
  ASSERT_TRUE(Add(u"http://a/\U0001F600", "smile"));
  ASSERT_TRUE(Add(u"http://a/line\nbreak\t", "x"));
  EXPECT_EQ(Run({"list"}).out,
            "3\t-\thttp://a/1\n"
            "5\t-\thttp://a/\xf0\x9f\x98\x80\n"
            "1\t-\thttp://a/line%0Abreak%09\n");
}

TEST_F(UrlCacheTool, RemoveFailsWhileTheProgramHoldsAStream) {
  ASSERT_TRUE(Add(u"http://a/x.swf", "movie"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(u"http://a/x.swf", &entry));
  ToolResult refused = Run({"remove", "http://a/x.swf"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "nubo-urlcache: cannot remove http://a/x.swf: the entry is in use\n");
  EXPECT_EQ(Run({"list"}).out, "5\tin-use\thttp://a/x.swf\n");
  // Replacing an entry in use is refused just like removing it, and the open stream still reads
  // the old bytes.
  EXPECT_EQ(Run({"add", "http://a/x.swf", Source("n.swf", "newer")}).exitCode, 1);
  EXPECT_EQ(entry.ReadAll(), "movie");

  ASSERT_TRUE(entry.Unlock());
  ToolResult removed = Run({"remove", "http://a/x.swf"});
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  DWORD size = 0;
  // A marker value, so the check below proves that the retrieve call set the error itself.
  SetLastError(0xBAD);
  EXPECT_EQ(RetrieveUrlCacheEntryStreamW(u"http://a/x.swf", nullptr, &size, TRUE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlCacheTool, ParallelAddsFromProcessesAndTheProgramLoseNothing) {
  constexpr int kToolRuns = 8, kInProcess = 20;
  // Held by pointer because ToolRun has a destructor and no move: a growing vector would copy the
  // runs and destroy the originals, waiting for each child and ending the overlap.
  std::vector<std::unique_ptr<ToolRun>> runs;
  for (int i = 0; i < kToolRuns; ++i) {
    std::string name = "tool" + std::to_string(i);
    runs.push_back(std::make_unique<ToolRun>(
        scratch_, std::vector<std::string>{"add", "http://p/" + name, Source(name, "bytes " + name)}));
  }
  // These adds start without waiting for the tool runs, so both sides can write to the cache at
  // once.
  for (int i = 0; i < kInProcess; ++i) {
    std::string name = "self" + std::to_string(i);
    EXPECT_TRUE(Add(u"http://p/" + std::u16string(name.begin(), name.end()), "bytes " + name)) << name;
  }
  for (auto& run : runs) {
    ToolResult result = run->Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  std::vector<UrlCacheListing> entries;
  ASSERT_TRUE(ListUrlCacheEntries(&entries));
  // All 28 URLs differ, so a smaller count means a lost entry.
  EXPECT_EQ(entries.size(), size_t{kToolRuns + kInProcess});
  for (const UrlCacheListing& listing : entries) {
    std::string name(listing.url.begin() + 9, listing.url.end());
    OpenedEntry entry;
    ASSERT_TRUE(OpenEntry(listing.url, &entry)) << name;
    EXPECT_EQ(entry.ReadAll(), "bytes " + name);
  }
}

}  // namespace
}  // namespace nubo::win32::testing
