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

#include "platform/win32/paths.h"

namespace nubo::scripthost::testing_support {

class ScriptFolder {
 public:
  ScriptFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nubo-scripthost-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary folder";
    root_ = pattern;
  }
  ~ScriptFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string Host(const std::string& relative = "") const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }
  // The Windows path of a place in the folder, one byte per character (the paths are ASCII).
  std::string Win(const std::string& relative = "") const {
    std::u16string wide = win32::WindowsPathFromHost(Host(relative));
    std::string narrow;
    for (char16_t c : wide) narrow.push_back(static_cast<char>(c));
    return narrow;
  }

  void Write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
  }
  void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::symlink_status(Host(relative), ignored).type() !=
           std::filesystem::file_type::not_found;
  }

 private:
  std::string root_;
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
