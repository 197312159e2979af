// The built program run as a user runs it. Each test makes an application folder of its own in the
// temporary folder: a copy of the executable and of the script host beside it, a movie under
// flashModules/Kestrel.swf, and the program's own window trace, URL cache, drive root and
// temporary folder inside it. Run starts the program there as a process, reads its standard output
// and error, and waits, with a generous time-out, until it and every process it left behind (a
// restarted instance, the update script's host) have ended. The test process adopts those
// orphans (a child subreaper), so it can wait for them and end them if they outlive the time-out.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace e2e {

namespace fs = std::filesystem;

// One line of the window trace.
struct WindowEvent {
  std::string event;
  std::string cls;
  std::string title;
  long long window = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool visible = false;
  bool minimized = false;
  bool topmost = false;
};

// "<event> <x>,<y> <width>x<height>", with " hidden", " minimized" and " topmost" when they hold:
// the form the tests compare against.
std::string Describe(const WindowEvent& e);
// The events of the windows of one class, in trace order, described.
std::vector<std::string> EventsOfClass(const std::vector<WindowEvent>& events, std::string_view cls);

struct Ending {
  pid_t pid = -1;
  bool exited = false;  // else killed by `signal`
  int code = -1;
  int signal = 0;
};

struct RunResult {
  bool timedOut = false;
  bool stoppedByTest = false;  // the watch ended the program while it was still running
  Ending program;
  std::vector<Ending> leftBehind;  // processes the program left, in the order they ended
  std::string out;
  std::string err;

  std::vector<std::string> OutLines() const;
  bool ExitedWith(int code) const { return !timedOut && program.exited && program.code == code; }
};

struct RunOptions {
  // Settings added to (or replacing those of) the program's environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Called about every 20 ms while the program runs, with what it has written so far; it may act
  // on the folder as a user would meanwhile. Once it answers true (for a movie that never closes
  // the shell), the program is ended with SIGTERM and the result says so.
  std::function<bool(const RunResult& sofar)> watch;
  int timeoutSeconds = 60;
};

// The text of tests/e2e/movies/<name>.js.
std::string MovieSource(const std::string& name);
// The build's bin folder (the program, its tools and the demo movie), and the source tree.
fs::path BinDir();
fs::path SourceDir();

class AppFolder {
 public:
  // The folder's name starts with the prefix (a test may pick an awkward one).
  explicit AppFolder(std::string_view prefix = "nubo-e2e");
  ~AppFolder();
  AppFolder(const AppFolder&) = delete;
  AppFolder& operator=(const AppFolder&) = delete;

  // The main module: the named movie of tests/e2e/movies, or any bytes.
  void UseMovie(const std::string& name);
  void UseMovieBytes(std::string_view bytes);

  void WriteFile(const fs::path& relative, std::string_view bytes) const;
  // The whole file; empty when it is missing.
  std::string ReadFile(const fs::path& relative) const;
  bool Exists(const fs::path& relative) const;

  RunResult Run(const RunOptions& options = {}) const;
  // Starts the program without waiting, its standard output and error into one file: a second
  // copy started while another folder's Run is going, which then waits for it (and reports its
  // end among the processes left behind).
  pid_t Start(const fs::path& output) const;
  std::vector<WindowEvent> WindowTrace() const;

  // Starts a program of this folder (args[0], relative to it) with the settings Run gives, plus
  // env, in the folder, its output thrown away; does not wait. The process is a child of the test:
  // a Run going on meanwhile counts it among those left behind.
  pid_t Start(const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env = {}) const;

  // Runs the URL-cache tool on this folder's cache; its exit status, its output in *out.
  int UrlCache(const std::vector<std::string>& args, std::string* out = nullptr) const;

  // The settings Run gives the program.
  std::vector<std::pair<std::string, std::string>> Settings() const;

  const fs::path& root() const { return root_; }
  const fs::path& temp() const { return temp_; }

 private:
  // Starts args[0] of this folder with the settings plus extra; out and err are descriptors for its
  // output, or -1 for none.
  pid_t Spawn(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& extra, int out,
              int err) const;

  nubo::test::TempFolder folder_;
  const fs::path root_;
  fs::path temp_;
  fs::path cache_;
  fs::path drives_;
  fs::path trace_;
};

// The state letter of a process (/proc/<pid>/stat: 'R' running, 'S' sleeping ...), '?' when
// it is gone. A program that sleeps with its window shown waits in its message loop.
char ProcessState(pid_t pid);

}  // namespace e2e
