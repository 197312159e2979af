// A fresh folder per test, named both ways: the host path for checking files, the Windows path the
// shell is given.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/paths.h"

// Makes a uniquely named directory under the system's temporary directory and removes it with its
// contents when the object goes out of scope. Both path helpers join a bare file name to that
// directory, so a test can write a file, pass on its Windows path and read the outcome back
// through the host path.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nubo-bridge-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable buffer. On failure host_ stays
    // empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) host_ = pattern;
    EXPECT_FALSE(host_.empty()) << "no temporary folder";
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!host_.empty()) std::filesystem::remove_all(host_, ignored);
  }
  // A copy would remove the same directory a second time.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string HostPath(const std::string& name) const { return host_ + "/" + name; }
  std::u16string WindowsPath(const std::string& name) const {
    return nubo::win32::WindowsPathFromHost(HostPath(name));
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(HostPath(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    // A missing file reads as empty; Exists tells the two apart.
    std::ifstream in(HostPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(HostPath(name)); }

 private:
  std::string host_;
};
