/*
 * Runs the built shell as a real process in a folder of its own and gathers what it did: its
 * output, how it ended, what it left running and the windows it traced. An AppFolder lays out the
 * folder and its settings, and Spawn turns them into a child process. Run then reads the pipes,
 * reaps children and watches the time in one loop until nothing is left. The window trace is a
 * file of JSON lines, which WindowTrace parses and EventsOfClass turns into short texts to
 * compare. Movies and other files are written into the folder before the start.
 */
#include "tests/e2e/e2e_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/support/host_files.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

fs::path SettingOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path(fallback);
}

// The settings the program must not inherit from whoever runs the tests.
bool Overridden(std::string_view entry) { return entry.rfind("NUBO_", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0; }

// The map keeps one value a name, the last one given, so an extra setting overrides a default:
// NUBO_SCRIPT_SLEEP_SCALE given as 0 and then 1 goes out once, as 1. Inherited NUBO_ and TMPDIR
// entries are dropped even where no setting replaces them.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::map<std::string, std::string> chosen;
  for (const auto& [name, value] : settings) chosen[name] = value;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (!Overridden(*e)) env.emplace_back(*e);
  }
  for (const auto& [name, value] : chosen) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the strings of words, which must stay alive and unchanged until the spawn
// is done. The null at the end is what tells exec where the list stops.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Exit code and signal exclude each other: exit code 3 gives code 3 and signal 0, an end by
// SIGTERM gives code -1 and that signal.
Ending EndingOf(pid_t pid, int status) {
  Ending e;
  e.pid = pid;
  e.exited = WIFEXITED(status);
  e.code = e.exited ? WEXITSTATUS(status) : -1;
  e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return e;
}

// The processes whose parent is this one (adopted orphans included).
std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Skips entries that are not process numbers: "self" stops the conversion at its first letter.
    // A process that ends before its stat file is read leaves no ')' to find and is skipped below.
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (comm) state ppid ...: the name may hold blanks and parentheses, so read after the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long ppid = 0;
    if (rest >> state >> ppid && ppid == self) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return pids;
}

// Makes one read and returns false once the pipe is finished, at its end or on an error. It then
// closes the descriptor and sets the caller's variable to -1, the sign both read loops use for a
// closed pipe.
bool ReadSome(int& fd, std::string& into) {
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  close(fd);
  fd = -1;
  return false;
}

// A flat JSON object of strings, numbers and booleans, as the window trace writes it.
std::map<std::string, std::string> ParseFlatObject(const std::string& line) {
  std::map<std::string, std::string> fields;
  size_t i = 0;
  auto readString = [&line, &i]() {
    std::string s;
    ++i;  // opening quote
    while (i < line.size() && line[i] != '"') {
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        if (line[i] == 'u' && i + 4 < line.size()) {
          s += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
          i += 4;
        } else {
          s += line[i];
        }
      } else {
        s += line[i];
      }
      ++i;
    }
    ++i;  // closing quote
    return s;
  };
  while (i < line.size()) {
    if (line[i] != '"') {
      ++i;
      continue;
    }
    const std::string key = readString();
    while (i < line.size() && line[i] != ':') ++i;
    ++i;
    if (i < line.size() && line[i] == '"') {
      fields[key] = readString();
    } else {
      // A number or boolean runs from right after the colon to the next comma or brace, so
      // {"x":10,"visible":true} gives 10 and true as text. Without either mark the rest of the
      // line is taken, and the npos in i ends the loop.
      const size_t end = line.find_first_of(",}", i);
      fields[key] = line.substr(i, end - i);
      i = end;
    }
  }
  return fields;
}

int IntField(const std::map<std::string, std::string>& f, const char* name) {
  auto it = f.find(name);
  return it == f.end() ? 0 : std::stoi(it->second);
}

bool BoolField(const std::map<std::string, std::string>& f, const char* name) {
  auto it = f.find(name);
  return it != f.end() && it->second == "true";
}

std::string Field(const std::map<std::string, std::string>& f, const char* name) {
  auto it = f.find(name);
  return it == f.end() ? std::string() : it->second;
}

}  // namespace

// The tests compare these texts word for word, so the order of the marks counts: a visible
// top-most window moved to 640,300 reads "moved 640,300 800x600 topmost".
std::string Describe(const WindowEvent& e) {
  std::string text = e.event + " " + std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.width) +
                     "x" + std::to_string(e.height);
  if (!e.visible) text += " hidden";
  if (e.minimized) text += " minimized";
  if (e.topmost) text += " topmost";
  return text;
}

std::vector<std::string> EventsOfClass(const std::vector<WindowEvent>& events, std::string_view cls) {
  std::vector<std::string> out;
  for (const WindowEvent& e : events) {
    if (e.cls == cls) out.push_back(Describe(e));
  }
  return out;
}

std::vector<std::string> RunResult::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string MovieSource(const std::string& name) {
  const fs::path path = SourceDir() / "tests/e2e/movies" / (name + ".js");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no movie " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path BinDir() { return SettingOr("NUBO_BIN_DIR", NUBO_E2E_BIN_DIR); }

fs::path SourceDir() { return SettingOr("NUBO_SOURCE_DIR", NUBO_E2E_SOURCE_DIR); }

AppFolder::AppFolder(std::string_view prefix) : folder_(prefix), root_(folder_.root()) {
  // Orphans of the program (a restarted instance, the script host) become this process's children.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  temp_ = root_ / "temp";
  cache_ = root_ / "urlcache";
  drives_ = root_ / "drives";
  trace_ = root_ / "windows.jsonl";
  fs::create_directories(temp_);
  fs::create_directories(root_ / "flashModules");
  // The programs are copied because Spawn takes them from this folder. A missing build product
  // makes copy_file throw, so the test stops before it starts anything.
  for (const char* program : {"nubocontainer", "nubo-wscript"}) {
    fs::copy_file(BinDir() / program, root_ / program);
  }
}

AppFolder::~AppFolder() = default;

void AppFolder::UseMovie(const std::string& name) { UseMovieBytes(MovieSource(name)); }

void AppFolder::UseMovieBytes(std::string_view bytes) { WriteFile("flashModules/Kestrel.swf", bytes); }

void AppFolder::WriteFile(const fs::path& relative, std::string_view bytes) const {
  nubo::test::WriteHostFile(root_ / relative, bytes);
}

std::string AppFolder::ReadFile(const fs::path& relative) const { return nubo::test::ReadHostFile(root_ / relative); }

bool AppFolder::Exists(const fs::path& relative) const { return fs::exists(root_ / relative); }

std::vector<std::pair<std::string, std::string>> AppFolder::Settings() const {
  return {
      {"NUBO_WINDOW_TRACE", trace_.string()}, {"NUBO_URLCACHE_DIR", cache_.string()},
      {"NUBO_DRIVE_ROOT", drives_.string()},  {"TMPDIR", temp_.string()},
      {"NUBO_SCRIPT_SLEEP_SCALE", "0"},
  };
}

pid_t AppFolder::Spawn(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& extra,
                       int out, int err) const {
  auto settings = Settings();
  settings.insert(settings.end(), extra.begin(), extra.end());
  std::vector<std::string> env = Environment(settings);
  std::vector<char*> envp = Pointers(env);
  if (args.empty()) Fail("Start without a program");
  // The path must be complete before the pointers are taken, since a later change to args[0] could
  // move its text.
  args[0] = (root_ / args[0]).string();
  std::vector<char*> argv = Pointers(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (auto [from, to] : {std::pair{out, 1}, {err, 2}}) {
    if (from >= 0) {
      // The duplicate stays open across exec, while the pipe's own descriptors are marked
      // close-on-exec and vanish from the child.
      posix_spawn_file_actions_adddup2(&actions, from, to);
    } else {
      posix_spawn_file_actions_addopen(&actions, to, "/dev/null", O_WRONLY, 0);
    }
  }
  posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawn returns its error number instead of setting errno, which is where Fail reads it.
    errno = spawned;
    Fail("posix_spawn " + args[0]);
  }
  return pid;
}

pid_t AppFolder::Start(const fs::path& output) const {
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) Fail("open");
  pid_t pid = Spawn({"nubocontainer"}, {}, out, out);
  close(out);
  return pid;
}

// Each round reads what has come, reaps what has ended, asks the watch and checks the time. The
// run is over when the program has ended, no child is left and both pipes are closed; a timeout
// ends it without waiting for the pipes.
RunResult AppFolder::Run(const RunOptions& options) const {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe2");
  pid_t pid = Spawn({"nubocontainer"}, options.env, outPipe[1], errPipe[1]);
  // With a write end still open here, the pipes would never report their end and the loop would
  // run into its timeout.
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  result.program.pid = pid;
  bool programEnded = false;
  int fds[2] = {outPipe[0], errPipe[0]};
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  for (;;) {
    pollfd watched[2];
    nfds_t count = 0;
    for (int fd : fds) {
      if (fd >= 0) watched[count++] = pollfd{fd, POLLIN, 0};
    }
    // The 20 ms limit lets the loop notice an ended child or the deadline while the program is
    // silent.
    if (count > 0) poll(watched, count, 20);
    else usleep(20000);
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      // The reference reaches back into fds, so the -1 that ReadSome writes takes the pipe out of
      // the next round.
      int& fd = watched[i].fd == fds[0] ? fds[0] : fds[1];
      ReadSome(fd, &fd == &fds[0] ? result.out : result.err);
    }

    int status = 0;
    pid_t done;
    // Reaps any child of the test process, orphans that it adopted included; those other than the
    // program go to leftBehind. Afterwards 0 means some are still running and -1 with ECHILD that
    // none is left.
    while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
      if (done == pid) {
        result.program = EndingOf(done, status);
        programEnded = true;
      } else {
        result.leftBehind.push_back(EndingOf(done, status));
      }
    }
    const bool noChildren = done < 0 && errno == ECHILD;
    if (programEnded && noChildren && fds[0] < 0 && fds[1] < 0) break;

    if (!programEnded && !result.stoppedByTest && options.watch && options.watch(result)) {
      result.stoppedByTest = true;
      kill(pid, SIGTERM);
    }
    if (!result.timedOut && Clock::now() > deadline) result.timedOut = true;
    // Orphans of a killed process are adopted one after the other, so each round ends them too.
    if (result.timedOut) {
      for (pid_t child : Children()) kill(child, SIGKILL);
    }
    if (result.timedOut && noChildren) {
      // Whatever still holds the pipes is not ours to wait for.
      for (int& fd : fds) {
        if (fd >= 0) close(fd), fd = -1;
      }
      break;
    }
  }
  return result;
}

// A trace not yet written gives an empty list, so a watch may call this from the first round on.
std::vector<WindowEvent> AppFolder::WindowTrace() const {
  std::vector<WindowEvent> events;
  std::ifstream in(trace_);
  for (std::string line; std::getline(in, line);) {
    const auto f = ParseFlatObject(line);
    WindowEvent e;
    e.event = Field(f, "event");
    e.cls = Field(f, "class");
    e.title = Field(f, "title");
    e.window = std::stoll(Field(f, "window").empty() ? "0" : Field(f, "window"));
    e.x = IntField(f, "x");
    e.y = IntField(f, "y");
    e.width = IntField(f, "width");
    e.height = IntField(f, "height");
    e.visible = BoolField(f, "visible");
    e.minimized = BoolField(f, "minimized");
    e.topmost = BoolField(f, "topmost");
    events.push_back(e);
  }
  return events;
}

pid_t AppFolder::Start(const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& extra) const {
  return Spawn(arguments, extra, -1, -1);
}

int AppFolder::UrlCache(const std::vector<std::string>& arguments, std::string* out) const {
  std::vector<std::string> env = Environment(Settings());
  std::vector<char*> envp = Pointers(env);
  std::vector<std::string> args = {(BinDir() / "nubo-urlcache").string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = Pointers(args);

  int outPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    errno = spawned;
    Fail("posix_spawn nubo-urlcache");
  }
  std::string text;
  // Reads to the end before waiting: a child blocked on a full pipe would not end, and the wait
  // would hang.
  int fd = outPipe[0];
  while (fd >= 0) ReadSome(fd, text);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In "7 (sh) S 1" the state letter stands two places after the last ')', past the blank. A process
// that is gone gives '?'.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

}  // namespace e2e
