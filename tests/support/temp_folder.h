// The one scoped temporary folder of the tests (and of the soak and fuzz programs): made fresh
// under the system's temporary folder, named both ways (the host path for checking files, the
// Windows path the shell is given), and removed with everything in it when the holder goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nubo::test {

class TempFolder {
 public:
  // <temp>/<prefix>-XXXXXX; throws std::runtime_error when it cannot be made.
  explicit TempFolder(std::string_view prefix = "nubo-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // A place in the folder ("a/b.txt"); the folder itself for "".
  std::filesystem::path Host(const std::string& relative = "") const;
  std::string HostPath(const std::string& relative = "") const { return Host(relative).string(); }
  std::u16string WindowsPath(const std::string& relative = "") const;

  void Write(const std::string& relative, std::string_view bytes) const;  // see WriteHostFile
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeFolder(const std::string& relative) const;

  // Leaves the folder on disk, for a run that failed and names it.
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path root_;
  bool kept_ = false;
};

}  // namespace nubo::test
