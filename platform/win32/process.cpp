// Processes through posix_spawn. The executable is checked before the spawn, and glibc's spawn
// reports an exec failure itself, so every reason a start fails is known when CreateProcessW
// returns. The child gets a session of its own (so a hang-up or a signal to this process group
// does not reach it), default signal dispositions and an empty signal mask. A reaper thread
// waits for it and finishes the task state that the process and thread handles share.
#include "platform/win32/process.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/kernel_objects.h"
#include "platform/win32/paths.h"
#include "platform/win32/sync.h"
#include "platform/win32/utf.h"

extern char** environ;

namespace nubo::win32 {
namespace {

// The platform's rules for one command line: words part at spaces and tabs outside quotes;
// 2n backslashes before a quote give n and the quote toggles quoting; 2n+1 give n and a literal
// quote; other backslashes are literal.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        word.append(slashes / 2, u'\\');
        if (slashes % 2) {
          word += u'"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(slashes, u'\\');
        if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Whether the host file can be started; sets the platform's reason when not.
bool CheckExecutable(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, host);
    return false;
  }
  if (S_ISDIR(st.st_mode) || access(host.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

void Reap(pid_t pid, std::shared_ptr<TaskState> state) {
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  DWORD code = 0;
  if (result == pid && WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
  if (result == pid && WIFSIGNALED(status)) code = 128u + static_cast<DWORD>(WTERMSIG(status));
  state->Finish(code);
}

// Spawns argv[0] = host path with the words; the pid, or -1 with the last error set.
pid_t Spawn(const std::string& host, const std::vector<std::string>& words, const std::string* folder) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());

  pid_t pid = -1;
  int err = posix_spawn(&pid, host.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    SetLastErrorFromErrno(err);
    return -1;
  }
  return pid;
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpEnvironment || (dwCreationFlags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<std::u16string> words;
  if (lpCommandLine) words = SplitCommandLine(lpCommandLine);
  std::u16string executable;
  if (lpApplicationName) {
    executable = lpApplicationName;
  } else if (!words.empty()) {
    executable = words.front();
  }
  auto host = HostPathFromWindows(executable);
  if (!host) return FALSE;
  std::optional<std::string> folder;
  if (lpCurrentDirectory) {
    folder = HostPathFromWindows(lpCurrentDirectory);
    struct stat st;
    if (!folder) return FALSE;
    if (stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }
  if (!CheckExecutable(*host)) return FALSE;

  std::vector<std::string> argv;
  if (words.empty()) argv.push_back(*host);
  for (const std::u16string& word : words) argv.push_back(Utf8FromUtf16(word));
  pid_t pid = Spawn(*host, argv, folder ? &*folder : nullptr);
  if (pid < 0) return FALSE;

  auto state = std::make_shared<TaskState>();
  try {
    std::thread(Reap, pid, state).detach();
  } catch (const std::system_error&) {
    // No thread to wait with: the process runs, but its handles will not signal its end.
  }
  lpProcessInformation->hProcess = InsertHandle(std::make_shared<ProcessObject>(state));
  lpProcessInformation->hThread = InsertHandle(std::make_shared<ThreadObject>(state));
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  // The host's main thread carries the process's id.
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = LookupHandleAs<ProcessObject>(hProcess);
  if (!process) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = process->ExitCode();
  return TRUE;
}

void WINAPI ExitProcess(UINT uExitCode) {
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  fflush(nullptr);
  _exit(static_cast<int>(uExitCode));
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  std::string text(lpOutputString);
  if (text.empty() || text.back() != '\n') text += '\n';
  fwrite(text.data(), 1, text.size(), stderr);
  fflush(stderr);
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (!lpOutputString) return;
  OutputDebugStringA(Utf8FromUtf16(lpOutputString).c_str());
}
