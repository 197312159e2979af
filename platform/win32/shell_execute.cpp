/*
 * Opens a script by resolving its Windows path to a host file, choosing the script host and
 * starting that host as a detached process. ShellExecuteW checks the path, existence, verb, file
 * kind, directory and script host in that order, and the first check to fail decides the result.
 * SpawnDetached then returns 0 or an errno, collected over a pipe from the processes it forks.
 * Fail, called directly or through FailFromError, turns a failure into a small result number plus
 * the last error.
 */
#include "platform/win32/shellapi.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

extern char** environ;

namespace nubo::win32 {
namespace {

constexpr uintptr_t kSuccess = 42;

HINSTANCE Fail(uintptr_t result, DWORD lastError) {
  SetLastError(lastError);
  return reinterpret_cast<HINSTANCE>(result);
}

// Folds an error code into the few results a caller can test for. The last error may change on the
// way: ERROR_INVALID_NAME comes out as SE_ERR_PNF with ERROR_PATH_NOT_FOUND.
HINSTANCE FailFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return Fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    case ERROR_ACCESS_DENIED:
      return Fail(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return Fail(SE_ERR_OOM, ERROR_NOT_ENOUGH_MEMORY);
    case ERROR_BAD_EXE_FORMAT:
      return Fail(ERROR_BAD_FORMAT, ERROR_BAD_FORMAT);
    default:
      // An unlisted error has no result number of its own, so the exact code survives only as the
      // last error.
      return Fail(SE_ERR_ACCESSDENIED, error);
  }
}

// Only ASCII letters are folded. Both strings must end together: "Open" matches, "op" and "opens"
// do not.
bool IsDefaultVerb(LPCWSTR verb) {
  if (!verb || !*verb) return true;
  const char16_t* open = u"open";
  size_t i = 0;
  for (; verb[i] && open[i]; ++i) {
    char16_t c = verb[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != open[i]) return false;
  }
  return verb[i] == 0 && open[i] == 0;
}

bool IsRelative(const std::u16string& path) {
  if (path.empty()) return true;
  if (path[0] == u'\\' || path[0] == u'/') return false;
  return !(path.size() >= 2 && path[1] == u':');
}

// The extension of the last path component, lower-cased ASCII, with its dot.
std::u16string LowerExtension(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  size_t start = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of(u'.');
  // A dot in a folder name does not count: in "C:\a.b\run" the dot is at 4 and the last component
  // starts at 7, so there is no extension.
  if (dot == std::u16string::npos || dot < start) return {};
  std::u16string ext = path.substr(dot);
  for (char16_t& c : ext) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return ext;
}

// Directories can pass X_OK as well, hence the test for a regular file.
bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// One call where the kernel has it (close_range), so a large descriptor limit costs nothing.
bool MarkCloseOnExecFrom3() {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
  return syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0;
#else
  return false;
#endif
}

// _exit skips the exit handlers and the flushing of stdio buffers that the fork copied from the
// caller.
void ReportAndExit(int fd, int err) {
  ssize_t ignored = write(fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// Starts program with argv, detached: an intermediate child starts a new session and forks the
// program, then ends at once, so the program is reparented and never waits as our zombie. A
// close-on-exec pipe carries the program's exec error back before this returns. Between fork
// and exec only async-signal-safe calls are made; everything else is prepared before.
// Returns 0 or the errno of the failure.
int SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                  const std::string* workingDirectory) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  long openMax = sysconf(_SC_OPEN_MAX);
  // The bound for the fallback loop below: a limit of 1024 gives 1023; an unknown limit, or one of
  // 65536 and more, gives 65535.
  int lastFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) - 1 : 65535;

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    return err;
  }
  if (child == 0) {
    close(pipeFds[0]);
    if (setsid() < 0) ReportAndExit(pipeFds[1], errno);
    pid_t programPid = fork();
    if (programPid < 0) ReportAndExit(pipeFds[1], errno);
    // Ending here lets the caller's waitpid return at once, while the program keeps the pipe's
    // write end open until exec.
    if (programPid > 0) _exit(0);

    sigset_t none;
    sigemptyset(&none);
    // A signal mask and ignored signals would survive exec, so both are reset.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &defaults, nullptr);
    int devNull = open("/dev/null", O_RDONLY);
    // If descriptor 0 was closed, open may return 0 itself, which must then stay open.
    if (devNull >= 0 && devNull != 0) {
      dup2(devNull, 0);
      close(devNull);
    }
    if (workingDirectory && chdir(workingDirectory->c_str()) != 0) ReportAndExit(pipeFds[1], errno);
    // Nothing of ours but the standard streams reaches the program.
    if (!MarkCloseOnExecFrom3()) {
      for (int fd = 3; fd <= lastFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    execve(program.c_str(), argv.data(), environ);
    ReportAndExit(pipeFds[1], errno);
  }
  // The caller's own write end must be closed first, or the read below would never see the end of
  // the pipe.
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  do {
    got = read(pipeFds[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  close(pipeFds[0]);
  // A successful exec closes the pipe without writing, so read gives 0 bytes; a full int is the
  // errno of a failed step.
  return got == static_cast<ssize_t>(sizeof err) ? err : 0;
}

}  // namespace

std::optional<std::string> ScriptHostExecutable() {
  const char* setting = std::getenv("NUBO_SCRIPT_HOST");
  // Taken without a check; a wrong path shows up later as an exec error.
  if (setting && *setting) return std::string(setting);
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      std::string beside = path.substr(0, slash + 1) + "nubo-wscript";
      if (IsExecutable(beside)) return beside;
    }
  }
#ifdef NUBO_DEFAULT_SCRIPT_HOST
  if (IsExecutable(NUBO_DEFAULT_SCRIPT_HOST)) return std::string(NUBO_DEFAULT_SCRIPT_HOST);
#endif
  return std::nullopt;
}

}  // namespace nubo::win32

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR, LPCWSTR lpDirectory, INT) {
  using namespace nubo::win32;
  if (!lpFile || !*lpFile) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  std::u16string file(lpFile);
  std::u16string directory = lpDirectory ? std::u16string(lpDirectory) : std::u16string();
  if (!directory.empty() && IsRelative(file)) file = directory + u"\\" + file;

  std::optional<std::string> hostFile = HostPathFromWindows(file);
  if (!hostFile) return FailFromError(GetLastError());
  struct stat st;
  // Tested before the verb, so a missing file is reported as such even with an unknown verb.
  if (stat(hostFile->c_str(), &st) != 0) return FailFromError(SetLastErrorFromErrno(errno));
  if (!IsDefaultVerb(lpOperation)) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  // Folders and every other kind of document have no association here.
  if (!S_ISREG(st.st_mode) || LowerExtension(file) != u".vbs") return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);

  std::optional<std::string> hostDirectory;
  if (!directory.empty()) {
    hostDirectory = HostPathFromWindows(directory);
    if (!hostDirectory) return FailFromError(GetLastError());
  }
  std::optional<std::string> scriptHost = ScriptHostExecutable();
  if (!scriptHost) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);

  // A directory that cannot be entered is also reported here, since chdir runs in the child and
  // sends its errno back.
  int err = SpawnDetached(*scriptHost, {*hostFile}, hostDirectory ? &*hostDirectory : nullptr);
  if (err != 0) return FailFromError(SetLastErrorFromErrno(err));
  return reinterpret_cast<HINSTANCE>(kSuccess);
}
