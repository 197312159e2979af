// The built program run as a user runs it: a process of its own, started from an application
// folder holding the executable and (or not) its main module, watched through the window trace.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/support/temp_folder.h"

// Copies the built executable into a fresh temporary folder, spawns it there and judges it from
// outside, by its exit status and the lines it leaves in the trace file. A movie has to be written
// before Start, so that the program finds it when it comes up. Both waits poll every 10 ms for up
// to 2000 rounds, about 20 seconds. The shared pid is positive while a child may still need
// killing and -1 when there is none.
extern char** environ;

namespace {

namespace fs = std::filesystem;

class RunTest : public ::testing::Test {
 public:
  // Public because the row lambdas reach it through a RunTest reference, which protected access
  // from the derived test class would not allow.
  void WriteMovie(const std::string& text) { nubo::test::WriteHostFile(folder / "flashModules" / "Kestrel.swf", text); }

 protected:
  void SetUp() override {
    const char* bin = std::getenv("NUBO_BIN_DIR");
    if (bin == nullptr) bin = NUBO_BUILD_BIN_DIR;
    temp.emplace("nubo-app-run");
    folder = temp->root();
    fs::copy_file(fs::path(bin) / "nubocontainer", folder / "nubocontainer");
    trace = folder / "trace.jsonl";
  }

  // The child is killed and reaped before its folder goes, so it cannot write to the trace while
  // the folder is being removed.
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    temp.reset();
  }

  void Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      // An inherited trace setting is dropped, since with two entries of one name it would be open
      // which one the child reads.
      if (std::string(*e).rfind("NUBO_WINDOW_TRACE=", 0) != 0) env.emplace_back(*e);
    }
    env.push_back("NUBO_WINDOW_TRACE=" + trace.string());
    std::vector<char*> envp;
    // These pointers go into the strings of env, so env must not grow or change from here until
    // the spawn.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = (folder / "nubocontainer").string();
    char* argv[] = {exe.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }

  // Reads the whole file anew at each call; before the program has created it, the result is
  // simply empty.
  std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits (generously) for a trace line holding every one of the fragments.
  bool WaitForTrace(const std::vector<std::string>& fragments) {
    for (int i = 0; i < 2000; ++i) {
      for (const std::string& line : TraceLines()) {
        bool all = true;
        // The fragments must all be in one line; matches spread over several events do not count.
        for (const std::string& f : fragments) all = all && line.find(f) != std::string::npos;
        if (all) return true;
      }
      usleep(10000);
    }
    return false;
  }

  // The exit status once the process has ended by itself; -1 if it has not after a long wait.
  int WaitForExit() {
    for (int i = 0; i < 2000; ++i) {
      int status = 0;
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        // The child is reaped now and its number may be reused, so TearDown must not signal it.
        pid = -1;
        // A death by signal is reported the shell's way: SIGTERM is 15, which gives 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

  bool StillRunning() { return waitpid(pid, nullptr, WNOHANG) == 0; }

  std::optional<nubo::test::TempFolder> temp;  // a fresh one for every SetUp
  fs::path folder;
  fs::path trace;
  pid_t pid = -1;
};

const std::string kMain = "\"class\":\"NUBOCONTAINER\"";

TEST_F(RunTest, WithoutAPlayableMainModuleItStaysUpWithAnEmptyWindow) {
  struct Row {
    const char* label;
    std::function<void(RunTest&)> prepare;
  };
  // The binary movie is built with an explicit length of 8, because its zero bytes would end a
  // plain C string early.
  const Row rows[] = {
      {"no main module", [](RunTest&) {}},
      {"a compiled binary movie", [](RunTest& t) { t.WriteMovie(std::string("FWS\x0a\x00\x00\x00\x00", 8)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The framework has already run SetUp once; running the pair again gives each row its own
    // folder, and TearDown copes with no process having started.
    TearDown();
    SetUp();
    row.prepare(*this);
    Start();
    ASSERT_TRUE(WaitForTrace({"\"event\":\"shown\"", kMain, "\"title\":\"NuboContainer\"", "\"width\":1920",
                              "\"height\":1080", "\"visible\":true"}));
    EXPECT_TRUE(StillRunning());
    for (const std::string& line : TraceLines()) EXPECT_EQ(line.find("\"destroyed\""), std::string::npos) << line;
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(), 128 + SIGTERM);
  }
}

TEST_F(RunTest, MovieThatClosesEndsTheProgramWithZero) {
  WriteMovie(
      "ExternalInterface.call('createComplete');\n"
      "ExternalInterface.call('Close');\n");
  Start();
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(WaitForTrace({"\"event\":\"shown\"", kMain}));
}

// With a 1920 x 1080 screen the movie asks for 960 x 540 and looks at its stage once, 20 ms later.
// If the stage does not match by then, it never closes and WaitForExit gives -1.
TEST_F(RunTest, MovieSizesTheWindowFromItsParametersAndThenCloses) {
  WriteMovie(
      "ExternalInterface.call('createComplete');\n"
      "var w = parameters.applicationWidth / 2, h = parameters.applicationHeight / 2;\n"
      "ExternalInterface.call('Resize', String(w), String(h));\n"
      "setTimeout(function () {\n"
      "  if (stage.width == w && stage.height == h) ExternalInterface.call('Close');\n"
      "}, 20);\n");
  Start();
  EXPECT_EQ(WaitForExit(), 0) << "the movie closes only once its stage has the new size";
  EXPECT_TRUE(WaitForTrace({"\"event\":\"sized\"", kMain, "\"width\":960", "\"height\":540"}));
}

}  // namespace
