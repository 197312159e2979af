// A second process that answers commands line by line (the share-mode helper, share_opener.cpp in
// tests/platform): each command is one line on its standard input, each answer one line on its
// standard output. Ending it with SIGKILL is as if it crashed: what it held goes with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace nubo::test {

class OtherProcess {
 public:
  explicit OtherProcess(const char* program) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild_ = fdopen(in[1], "w");
    fromChild_ = fdopen(out[0], "r");
  }
  ~OtherProcess() { End(SIGTERM); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  bool running() const { return pid_ > 0; }

  // One command, one answer line ("" when the process is gone).
  std::string Ask(const std::string& command) {
    if (!toChild_ || !fromChild_) return "";
    fprintf(toChild_, "%s\n", command.c_str());
    fflush(toChild_);
    char line[256];
    if (!fgets(line, sizeof line, fromChild_)) return "";
    std::string answer(line);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  // Ends the process (SIGKILL: as if it crashed) and waits for it.
  // The signal comes before its input closes: on end of input the process would begin its own exit,
  // and a sanitizer's leak check at exit runs a task sharing its descriptors that can outlive the
  // reaped process for a moment, locks and all.
  void End(int signal) {
    if (pid_ > 0) {
      kill(pid_, signal);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (toChild_) fclose(toChild_);
    if (fromChild_) fclose(fromChild_);
    toChild_ = fromChild_ = nullptr;
  }

 private:
  pid_t pid_ = -1;
  FILE* toChild_ = nullptr;
  FILE* fromChild_ = nullptr;
};

}  // namespace nubo::test
