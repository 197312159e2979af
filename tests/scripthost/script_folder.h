// A fresh host folder per test, and the Windows form of paths in it as the script's 8-bit text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/host_files.h"
#include "tests/support/temp_folder.h"

namespace nubo::scripthost::testing_support {

// The scoped temporary folder, with its paths also as the script's 8-bit text.
class ScriptFolder : public nubo::test::TempFolder {
 public:
  ScriptFolder() : TempFolder("nubo-scripthost") {}
  // The Windows path of a place in the folder, one byte per character (the paths are ASCII).
  std::string Win(const std::string& relative = "") const { return nubo::test::Narrow(WindowsPath(relative)); }
};

// Waits, generously, for something another process does; true when it happened.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedSetting() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace nubo::scripthost::testing_support
